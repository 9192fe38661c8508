import { describe, expect, it } from 'vitest';
import { EVENT_LABELS as L } from './event-labels';
import { SessionDriver } from './testing/session-driver';

// Monitoring readings one second apart, ending "now".
function monitor(driver: SessionDriver, bts: number[], stepMs = 1000) {
  const start = driver.now;
  bts.forEach((bt, i) => driver.reading(bt, bt + 20, start + i * stepMs));
}

describe('automatic Charge', () => {
  it('recognises a sustained fall from the peak and starts the roast at the peak reading', () => {
    const driver = new SessionDriver();
    monitor(driver, [199, 200, 198, 196, 193], 2000);
    expect(driver.detections).toHaveLength(1);
    const [d] = driver.detections;
    expect(d.peakBt).toBe(200);
    expect(d.peakTime).toBe(driver.now - 6000);
    expect(d.elapsed).toBe(6);
    const snap = driver.snapshot();
    expect(snap.events).toEqual([{ time: 0, label: L.CHARGE, color: '#22c55e' }]);
    expect(snap.phase.chargeTemp).toBe(200);
    expect(snap.phase.chargeTime).toBe(0);
  });

  it.each([
    ['one noisy dip of 8 °C', [200, 192, 200, 200], {}],
    ['two falls only', [200, 196, 192], {}],
    ['fall smaller than the threshold', [200, 199, 197, 195], {}],
    ['peak not above 100', [100, 95, 90, 85], {}],
    ['BT not above 50 at the end', [120, 90, 70, 50], {}],
    ['automatic Charge switched off', [200, 198, 196, 193], { autoChargeEnabled: false }],
    ['falls by 0.1 do not count', [200, 199.9, 199.8, 199.7, 199.6], { chargeDropThreshold: 0 }],
  ])('does not fire on %s', (_name, bts, settings) => {
    const driver = new SessionDriver(settings);
    monitor(driver, bts);
    expect(driver.detections).toEqual([]);
    expect(driver.snapshot().events).toEqual([]);
  });

  it('holds a threshold below 1 at 1', () => {
    const driver = new SessionDriver({ chargeDropThreshold: 0 });
    monitor(driver, [150, 149.7, 149.4, 149.1]);
    expect(driver.detections).toHaveLength(0);
    monitor(driver, [148.8]);
    expect(driver.detections).toHaveLength(1);
  });

  it('looks for the peak only in the last 8 s and caps the delay at 20 s', () => {
    const late = new SessionDriver();
    // The 210 peak is 9–10 s old when the fall completes: the peak inside the window is 203, a fall of 6.
    monitor(late, [210, 203, 203, 203, 203, 203, 203, 203, 201, 199, 197]);
    expect(late.detections).toEqual([]);

    const slow = new SessionDriver({ chargeDropThreshold: 3 });
    // The climb walked back reaches the 195 reading 24 s ago, beyond the peak window but still Charge.
    const start = slow.now;
    const readings = [[195, 0], [190, 12], [188, 16], [186, 20], [184, 24]];
    for (const [bt, s] of readings) slow.reading(bt, bt + 20, start + s * 1000);
    expect(slow.detections).toHaveLength(1);
    expect(slow.detections[0]).toMatchObject({ peakBt: 195, peakTime: start, elapsed: 20 });
  });

  it('does not run while recording', () => {
    const driver = new SessionDriver();
    driver.view = { ...driver.view, roasting: true, monitoring: false };
    monitor(driver, [200, 198, 196, 193]);
    expect(driver.detections).toEqual([]);
  });
});

describe('tick detectors', () => {
  // A charged roast: BT falls for 60 s from 200 to 90, then climbs 0.5 °C/s.
  const roastBt = (r: number) => (r < 60 ? 200 - (110 * r) / 60 : 90 + 0.5 * (r - 60));

  it('finds the Turning Point one tick before BT rises, at the previous BT', () => {
    const driver = new SessionDriver();
    driver.charge();
    driver.run(0, 70, roastBt);
    const snap = driver.snapshot();
    expect(snap.phase.tpTime).toBe(60);
    expect(snap.phase.tpTemp).toBe(90);
    expect(driver.eventTime(L.TURNING_POINT)).toBe(60);
  });

  it('marks Dry End at the tick BT reaches the setting, no earlier than 30 s and only after the early phase', () => {
    const driver = new SessionDriver({ dryEndTemp: 150 });
    driver.charge();
    driver.run(0, 200, roastBt);
    // 90 + 0.5 (r − 60) = 150 at r = 180.
    expect(driver.snapshot().phase).toMatchObject({ dryEndTime: 180, dryEndTemp: 150 });
  });

  it('without a Turning Point still marks Dry End once 240 s have passed', () => {
    const driver = new SessionDriver();
    driver.charge();
    driver.run(0, 260, (r) => 160 + r / 100);
    expect(driver.snapshot().phase.tpTime).toBeNull();
    expect(driver.eventTime(L.DRY_END)).toBe(240);
  });

  it('with automatic Dry End off, First Crack fires as soon as r > 30 and BT reaches the setting', () => {
    const driver = new SessionDriver({ autoDryEndEnabled: false, autoFirstCrackEnabled: true, firstCrackTemp: 195 });
    driver.charge();
    driver.run(0, 40, () => 196);
    const snap = driver.snapshot();
    expect(driver.eventTime(L.FIRST_CRACK)).toBe(30);
    expect(snap.phase.firstCrackTemp).toBe(196);
    expect(snap.firstCrackTime).toBe(30);
  });

  it.each([
    ['Dry End', { dryEndTemp: 40 }, 80, L.DRY_END],
    ['First Crack', { autoFirstCrackEnabled: true, autoDryEndEnabled: false, firstCrackTemp: 100 }, 150, L.FIRST_CRACK],
  ])('holds the %s temperature at its floor', (_name, settings, floor, label) => {
    const driver = new SessionDriver(settings);
    driver.charge();
    driver.run(0, 300, (r) => (r < 250 ? floor - 1 : floor));
    expect(driver.eventTime(label)).toBe(250);
  });

  it('in "temp" mode drops on the second changed reading at the Drop temperature and pauses', () => {
    const driver = new SessionDriver({ autoDropEnabled: true, dropMode: 'temp', dropTemp: 205 });
    driver.charge();
    driver.run(0, 250, () => 180);
    driver.tick(250, 205);
    driver.tick(250.5, 205); // unchanged: not counted
    expect(driver.eventTime(L.DROP)).toBeUndefined();
    driver.tick(251, 205.4);
    expect(driver.eventTime(L.DROP)).toBe(251);
    expect(driver.snapshot().phase).toMatchObject({ dropTime: 251, dropTemp: 205.4 });
    expect(driver.pauses).toBe(1);
    // Resumed after Drop: nothing more is detected.
    driver.events.setSettings({ autoFirstCrackEnabled: true, autoDryEndEnabled: false, firstCrackTemp: 210 });
    driver.view = { ...driver.view, paused: false };
    driver.run(260, 270, () => 215);
    expect(driver.eventTime(L.FIRST_CRACK)).toBeUndefined();
  });

  it('in "drop" mode drops after three falls adding up to the threshold from the peak', () => {
    const driver = new SessionDriver({ autoDropEnabled: true, dropMode: 'drop', dropDropThreshold: 5 });
    driver.charge();
    driver.run(0, 300, (r) => 150 + r / 10); // early phase over at 240, peak 179.95
    for (const [r, bt] of [[300, 178], [300.5, 176], [301, 175.5]] as const) driver.tick(r, bt);
    expect(driver.eventTime(L.DROP)).toBeUndefined(); // fall only 4.45
    driver.tick(301.5, 174.5);
    expect(driver.eventTime(L.DROP)).toBe(301);
    expect(driver.pauses).toBe(1);
  });

  it('in "both" mode either rule drops', () => {
    const driver = new SessionDriver({ autoDropEnabled: true, dropMode: 'both', dropTemp: 150 });
    driver.charge();
    driver.run(0, 245, (r) => 140 + r / 100);
    driver.tick(245, 151);
    driver.tick(245.5, 152);
    expect(driver.eventTime(L.DROP)).toBe(245);
  });
});

describe('a roast from the roaster model', async () => {
  const { readFile } = await import('node:fs/promises');
  const load = async (name: string) =>
    JSON.parse(await readFile(new URL(`../fixtures/${name}`, import.meta.url), 'utf8')) as {
      chargeAtSec: number;
      dropAtSec: number;
      points: Array<{ t: number; bt: number; et: number }>;
    };

  // Feeds the model's readings as the session would: readings while monitoring, ticks after Charge.
  async function replay(name: string) {
    const roast = await load(name);
    // After its drop the model's probe eases back only ~0.2 °C per tick, too gently for the fall rule; the
    // roaster's Drop temperature decides instead.
    const driver = new SessionDriver({
      autoFirstCrackEnabled: true,
      autoDropEnabled: true,
      dropMode: 'both',
      dropTemp: 209,
    });
    const start = driver.now;
    for (const p of roast.points) {
      const at = start + p.t * 1000;
      if (!driver.view.charged) driver.reading(p.bt, p.et, at);
      else driver.tick((at - driver.view.chargeInstant!) / 1000, p.bt);
    }
    return { roast, driver, chargeWall: (driver.view.chargeInstant! - start) / 1000 };
  }

  // The history keeps one entry per change, so a perfectly flat pre-heat leaves its peak entry at the start of
  // the plateau: Charge is then placed the capped 20 s before the fall was recognised.
  it.each([
    ['events-model-roast.json', -18],
    ['events-model-roast-noisy.json', 0],
  ])('detects every event of %s', async (name, chargeShift) => {
    const { roast, driver, chargeWall } = await replay(name);
    const { phase, events } = driver.snapshot();
    const shift = chargeWall - roast.chargeAtSec;
    expect(Math.abs(shift - chargeShift)).toBeLessThanOrEqual(1.5);
    expect(phase.chargeTemp).toBeGreaterThan(199);
    // The model's turning point is ~78 s after its charge at ~90 °C; register jitter trips the 0.1 °C rule early.
    expect(phase.tpTime! + shift).toBeGreaterThan(60);
    expect(phase.tpTime! + shift).toBeLessThan(90);
    expect(phase.tpTemp).toBeGreaterThanOrEqual(89.9);
    expect(phase.tpTemp).toBeLessThan(93);
    expect(phase.dryEndTemp).toBeGreaterThanOrEqual(150);
    expect(phase.dryEndTemp).toBeLessThan(151);
    expect(phase.firstCrackTemp).toBeGreaterThanOrEqual(195);
    expect(phase.firstCrackTime).toBeGreaterThan(phase.dryEndTime!);
    // BT tops out at 210 at the model's drop.
    const modelDrop = roast.dropAtSec - roast.chargeAtSec - shift;
    expect(phase.dropTemp).toBeGreaterThanOrEqual(209);
    expect(phase.dropTime).toBeGreaterThan(modelDrop - 40);
    expect(phase.dropTime).toBeLessThanOrEqual(modelDrop);
    expect(driver.pauses).toBe(1);
    expect(events.map((e) => e.label)).toEqual([L.CHARGE, L.TURNING_POINT, L.DRY_END, L.FIRST_CRACK, L.DROP]);
  });
});
