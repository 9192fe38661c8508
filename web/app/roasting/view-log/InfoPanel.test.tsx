// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { LocaleProvider } from '../../../frame/i18n';
import type { ViewedLog } from '../../../roast-log/viewer/viewed-log';
import type { RoastEvent } from '../../../roasting/types';
import { InfoPanel } from './InfoPanel';

const event = (time: number, label: string): RoastEvent => ({ time, label, color: '#22c55e' });

function log(overrides: Partial<ViewedLog>): ViewedLog {
  return {
    id: 'log-1', name: '케냐 AA', beanName: '케냐', inputAmount: '1000', outputAmount: '850', notes: '', events: [],
    temperatureData: [], elapsedTime: 600, firstCrackTime: 480, machine: '', machineConfig: null,
    createdAt: '2026-12-15T09:30:00Z', inputTemp: 200, outputTemp: 212, coffeeId: null, roastLevel: null,
    ...overrides,
  };
}

function shown(viewed: ViewedLog, cuppings: { id: string; totalScore: number; cuppingDate: string }[] | null = []) {
  render(
    <LocaleProvider locale="ko">
      <InfoPanel log={viewed} cuppings={cuppings} />
    </LocaleProvider>,
  );
  const rows = [...document.querySelectorAll('.viewlog-facts dd')].map((dd) => [dd.getAttribute('data-testid'), dd.textContent]);
  return Object.fromEntries(rows) as Record<string, string>;
}

afterEach(cleanup);

describe('info tab', () => {
  it('lists its items in order, with the phases, DTR and weight loss of a full roast', () => {
    const rows = shown(log({ events: [event(0, 'Charge'), event(240, 'Dry End'), event(480, 'First Crack'), event(600, 'Drop')] }), [
      { id: 'c1', totalScore: 84.25, cuppingDate: '2026-12-16' },
    ]);
    expect(Object.keys(rows)).toEqual([
      'info-roast-date', 'info-bean', 'info-weights', 'info-roaster', 'info-first-crack', 'info-dtr', 'info-phases',
      'info-weight-loss', 'info-cupping', 'info-notes',
    ]);
    expect([rows['info-first-crack'], rows['info-dtr'], rows['info-weight-loss'], rows['info-notes']]).toEqual(['8:00', '20.0%', '15.0%', '-']);
    expect(rows['info-phases']).toBe('건조 4:00마이야르 4:00발달 2:00');
    expect(rows['info-cupping']).toContain('84.3');
  });

  it('draws one drying-and-Maillard segment and dashes both labels without a Dry End', () => {
    shown(log({ events: [event(0, 'Charge'), event(480, 'First Crack'), event(600, 'Drop')] }));
    const segments = [...document.querySelectorAll<HTMLElement>('.viewlog-phases__segment')].map((s) => [s.className.split('--')[1], s.style.width]);
    expect(segments).toEqual([['drying-maillard', '80%'], ['development', '20%']]);
    expect(screen.getByText('건조 —')).toBeTruthy();
    expect(screen.getByText('마이야르 —')).toBeTruthy();
  });

  it.each([
    ['no First Crack', { firstCrackTime: null }, ['info-first-crack', 'info-dtr', 'info-phases']],
    ['a roast under a minute', { elapsedTime: 50, firstCrackTime: 40 }, ['info-dtr']],
    ['First Crack at the total', { firstCrackTime: 600 }, ['info-dtr']],
    ['no drop weight', { outputAmount: '' }, ['info-weight-loss']],
    ['a zero charge', { inputAmount: '0' }, ['info-weight-loss']],
  ])('leaves out what %s cannot give', (_name, overrides, missing) => {
    const rows = shown(log(overrides as Partial<ViewedLog>));
    for (const id of missing) expect(rows, id).not.toHaveProperty(id);
    expect(rows).toHaveProperty('info-roaster');
  });

  it('leaves the cupping section out when the scores could not be read, and says so when there are none', () => {
    expect(shown(log({}), null)).not.toHaveProperty('info-cupping');
    cleanup();
    expect(shown(log({}), [])['info-cupping']).toBe('아직 이 로스팅의 커핑 기록이 없습니다.');
  });
});
