import { describe, expect, it } from 'vitest';
import { settle } from '../../roaster/testing/manual-time';
import { timeScaleOf } from './time-scale-param';
import { pageWakeLock, type WakeLockPlatform } from './wake-lock';

// A platform whose grants the test resolves, with a visibility switch.
function platform(supported = true) {
  const log: string[] = [];
  let hidden = false;
  let listener: () => void = () => {};
  const pending: (() => void)[] = [];
  const fake: WakeLockPlatform = {
    request: supported
      ? () =>
          new Promise((resolve) => {
            log.push('request');
            pending.push(() => resolve({ release: async () => void log.push('release') }));
          })
      : null,
    hidden: () => hidden,
    onVisibility: (l) => ((listener = l), () => (listener = () => {})),
  };
  return {
    fake,
    log,
    grant: async () => {
      pending.shift()?.();
      await settle();
    },
    setHidden(value: boolean) {
      hidden = value;
      listener();
    },
  };
}

describe('page wake lock', () => {
  it('asks again when the page is visible again while the roast still wants it', async () => {
    const p = platform();
    const lock = pageWakeLock(p.fake);
    lock.request();
    await p.grant();
    p.setHidden(true);
    p.setHidden(false);
    await p.grant();
    lock.release();
    expect(p.log).toEqual(['request', 'request', 'release']);
    lock.dispose();
  });

  it('gives back a lock granted after the roast stopped wanting it', async () => {
    const p = platform();
    const lock = pageWakeLock(p.fake);
    lock.request();
    lock.release();
    await p.grant();
    p.setHidden(true);
    p.setHidden(false);
    expect(p.log).toEqual(['request', 'release']);
    lock.dispose();
  });

  it('does nothing where the platform has no wake lock', () => {
    const p = platform(false);
    const lock = pageWakeLock(p.fake);
    lock.request();
    lock.release();
    expect(p.log).toEqual([]);
    lock.dispose();
  });
});

describe('time scale parameter', () => {
  it.each([
    { search: '', scale: 1 },
    { search: '?timeScale=20', scale: 20 },
    { search: '?timeScale=2.5', scale: 2.5 },
    { search: '?timeScale=0.5', scale: 1 },
    { search: '?timeScale=-3', scale: 1 },
    { search: '?timeScale=abc', scale: 1 },
    { search: '?timeScale=1000', scale: 100 },
  ])('$search → $scale', ({ search, scale }) => {
    expect(timeScaleOf(search)).toBe(scale);
  });
});
