// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { LocaleProvider } from '../../frame/i18n';
import { ManualTime } from '../../roaster/testing/manual-time';
import { controlRanges } from '../../roasting/live/controls';
import { LiveRoast } from '../../roasting/live/live-roast';
import { seededRandom } from '../../roasting/session/testing/seeded-random';
import { MemoryStore } from '../../roasting/session/testing/session-harness';
import type { Locale } from '../../frame/locale';
import { StatsStrip } from './StatsStrip';

function live(): LiveRoast {
  const time = new ManualTime();
  return new LiveRoast({
    effects: {
      clock: time,
      timers: time,
      local: new MemoryStore(),
      session: new MemoryStore(),
      random: seededRandom(1),
      uuid: () => 'u',
      wakeLock: { request() {}, release() {} },
      connections: { serialConnected: () => false, bridgeConnected: () => false },
      log: () => {},
    },
    connect: async () => ({ ok: false, notice: { key: 'toast.connectError', kind: 'error' } }),
    notify: () => {},
  });
}

function renderStrip(locale: Locale, values: { gas: number | null; airflow: number | null; drumSpeed: number | null }) {
  const roast = live();
  const state = {
    ...roast.session.getSnapshot(),
    ...values,
    extras: [{ key: 'inletTemp', label: '흡기온도', value: 180.25, unit: '°C' }],
  };
  render(
    <LocaleProvider locale={locale}>
      <StatsStrip state={state} crema={roast.crema.getSnapshot()} ranges={controlRanges(null, 'display')} />
    </LocaleProvider>,
  );
  roast.dispose();
}

const bar = (name: string) => screen.getByText(name).closest('.control-bar') as HTMLElement;
const fill = (name: string) => (bar(name).querySelector('.control-bar__fill') as HTMLElement).style.width;

afterEach(cleanup);

describe('stats strip', () => {
  it('shows a control value past its range as read and stops only the bar', () => {
    renderStrip('ko', { gas: 101, airflow: 115, drumSpeed: 30 });
    expect(bar('파워').querySelector('.control-bar__value')?.textContent).toBe('101');
    expect(fill('파워')).toBe('100%');
    expect(bar('파워').classList.contains('control-bar--outside')).toBe(true);
    expect(fill('에어')).toBe('50%');
    expect(bar('에어').classList.contains('control-bar--outside')).toBe(false);
    expect(bar('드럼').querySelector('.control-bar__value')?.textContent).toBe('30');
    expect(fill('드럼')).toBe('0%');
  });

  it.each([
    ['ko', '흡기온도'],
    ['en', 'Intake Temp'],
  ] as const)('labels extra channels in %s', (locale, label) => {
    renderStrip(locale, { gas: null, airflow: null, drumSpeed: null });
    expect(screen.getByText(label).nextElementSibling?.textContent).toBe('180.3 °C');
  });
});
