import { describe, expect, it } from 'vitest';

import { EMPTY_FORM, type RoastSnapshot } from './recovery-snapshot';
import { createHarness, MemoryStore, reading, type Harness } from './testing/session-harness';

const FORM = { ...EMPTY_FORM, logName: '에티오피아 #3', inputAmount: '1000', events: [{ time: 0, label: 'Charge', color: '#22c55e' }] };

async function roastFor(h: Harness, ms: number) {
  const source = h.engine.attach('phidget');
  source.push(reading(180, 210));
  h.engine.start();
  h.engine.charge();
  for (let t = 0; t < ms; t += 500) {
    await h.time.advance(500);
    source.push(reading(180 + t / 1000, 210));
  }
  return source;
}

const storedSnapshot = (h: Harness) => h.local.json<RoastSnapshot>('autoSaveRoastingSession');

describe('crash-recovery snapshot', () => {
  it('is written every autosave interval while recording, with the form, the curve and the roast uuid', async () => {
    const h = createHarness({ snapshotForm: () => FORM, settings: { autoSaveInterval: 5 } });
    await roastFor(h, 4500);
    expect(storedSnapshot(h)).toBeNull();
    await h.time.advance(500);
    const snapshot = storedSnapshot(h)!;
    expect(snapshot).toMatchObject({ logName: '에티오피아 #3', isRoasting: true, clientUuid: h.engine.getSnapshot().clientUuid });
    // The tick due at the same instant may run before or after the write.
    expect([4, 5]).toContain(snapshot.elapsedTime);
    expect(snapshot.temperatureData).toHaveLength(snapshot.sampleCount);
    expect(snapshot.savedAt).toBe(new Date(h.time.now()).toISOString());
    expect(h.engine.getSnapshot().lastAutoSaveAt).toBe(snapshot.savedAt);
    h.engine.dispose();
  });

  it('is not written while paused, and turning autosave off deletes it', async () => {
    const h = createHarness({ snapshotForm: () => FORM });
    await roastFor(h, 10_000);
    expect(storedSnapshot(h)).not.toBeNull();
    h.engine.drop();
    h.local.removeItem('autoSaveRoastingSession');
    await h.time.advance(30_000);
    expect(storedSnapshot(h)).toBeNull();
    h.engine.resume();
    h.engine.setAutoSaveEnabled(false);
    await h.time.advance(30_000);
    expect(storedSnapshot(h)).toBeNull();
    expect(h.local.getItem('autoSaveEnabled')).toBe('false');
    h.engine.dispose();
  });

  it('a full storage is logged and the roast goes on', async () => {
    const h = createHarness();
    await roastFor(h, 2000);
    h.local.full = true;
    const before = h.engine.getSnapshot().curve.length;
    await h.time.advance(10_000);
    expect(h.logs).toContain('[roastSession] 자동 저장 실패');
    expect(h.engine.getSnapshot().curve.length).toBe(before + 20);
    h.engine.dispose();
  });
});

describe('recovery when the screen opens', () => {
  async function crashedRoast(form = FORM) {
    const h = createHarness({ snapshotForm: () => form });
    await roastFor(h, 12_000);
    h.engine.dispose();
    return { local: h.local, session: h.session, uuid: h.engine.getSnapshot().clientUuid };
  }

  it('with "Charge" among the events restores the roast as recording but paused, with the same uuid', async () => {
    const stores = await crashedRoast();
    const h = createHarness({}, stores);
    const offered = h.engine.openScreen();
    expect(offered?.logName).toBe('에티오피아 #3');
    await h.time.advance(60_000);
    expect(h.engine.recover(offered!)).toBe(true);
    const view = h.engine.getSnapshot();
    const elapsed = offered!.elapsedTime;
    expect(elapsed).toBeGreaterThanOrEqual(9);
    expect(view).toMatchObject({ charged: true, roasting: true, paused: true, elapsedSeconds: elapsed, clientUuid: stores.uuid });
    expect(view.chargeInstant).toBe(h.time.now() - elapsed * 1000);
    expect(view.curve.length).toBe(offered!.temperatureData.length);
    expect(h.notices).toEqual([{ key: 'toast.sessionRecovered', savedAt: offered!.savedAt }]);
    const samples = view.curve.length;
    await h.time.advance(5000);
    expect(h.engine.getSnapshot().curve).toHaveLength(samples);
    h.engine.resume();
    await h.time.advance(5000);
    expect(h.engine.getSnapshot().curve.at(-1)?.time).toBeCloseTo(elapsed + 10, 9);
    h.engine.dispose();
  });

  it('without "Charge" restores the data but stays not charged', async () => {
    const stores = await crashedRoast({ ...FORM, events: [] });
    const h = createHarness({}, stores);
    expect(h.engine.recover(h.engine.openScreen()!)).toBe(true);
    const view = h.engine.getSnapshot();
    expect(view).toMatchObject({ charged: false, roasting: false, paused: false, chargeInstant: null });
    expect(view.curve.length).toBeGreaterThan(0);
    h.engine.dispose();
  });

  it.each([
    { name: 'an unreadable snapshot', text: '{not json' },
    { name: 'a finished one', text: JSON.stringify({ isRoasting: false, temperatureData: [{ time: 0, bt: 1, et: 1 }] }) },
    { name: 'one with an empty curve', text: JSON.stringify({ isRoasting: true, temperatureData: [] }) },
  ])('$name is deleted together with the session mirrors and the live values', ({ text }) => {
    const local = new MemoryStore();
    const session = new MemoryStore();
    local.setItem('autoSaveRoastingSession', text);
    session.setItem('liveTemps', JSON.stringify({ bt: 190, et: 220 }));
    session.setItem('rorData', JSON.stringify({ btRor: 12, btRorTrend: 'rising' }));
    const h = createHarness({}, { local, session });
    expect(h.engine.getSnapshot()).toMatchObject({ bt: 190, btRor: 12 });
    expect(h.engine.openScreen()).toBeNull();
    expect(local.getItem('autoSaveRoastingSession')).toBeNull();
    expect([...session.values.keys()]).toEqual([]);
    expect(h.engine.getSnapshot()).toMatchObject({ bt: 0, et: 0, btRor: 0, btRorTrend: 'stable' });
    h.engine.dispose();
  });

  it('a curve that cannot be restored reports the failure and changes nothing', async () => {
    const stores = await crashedRoast();
    const snapshot = JSON.parse(stores.local.getItem('autoSaveRoastingSession')!) as RoastSnapshot;
    snapshot.temperatureData[3] = { ...snapshot.temperatureData[3], bt: 'hot' as unknown as number };
    const h = createHarness({}, stores);
    expect(h.engine.recover(snapshot)).toBe(false);
    expect(h.notices).toEqual([{ key: 'toast.sessionRecoverFailed', error: 'RECOVERY_ERROR' }]);
    expect(h.engine.getSnapshot()).toMatchObject({ charged: false, curve: [] });
    h.engine.dispose();
  });

  it('Dismiss deletes the snapshot and the session keys', async () => {
    const stores = await crashedRoast();
    const h = createHarness({}, stores);
    expect(h.engine.openScreen()).not.toBeNull();
    h.engine.dismissRecovery();
    expect(stores.local.getItem('autoSaveRoastingSession')).toBeNull();
    expect(['liveTemps', 'rorData', 'preRoastHistory'].map((k) => stores.session.getItem(k))).toEqual([null, null, null]);
    h.engine.dispose();
  });
});
