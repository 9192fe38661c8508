import { describe, expect, it } from 'vitest';
import { EVENT_LABELS as L } from './event-labels';
import { parseEventTime } from './event-list';
import { SessionDriver } from './testing/session-driver';

// Automatic Dry End off, so only the marks a test makes are in the list.
function chargedAt(bt = 200) {
  const driver = new SessionDriver({ autoDryEndEnabled: false });
  driver.reading(bt);
  driver.charge();
  return driver;
}

describe('marking by hand', () => {
  it('refuses every mark before Charge', () => {
    const driver = new SessionDriver();
    for (const label of [L.DRY_END, L.FIRST_CRACK, L.DROP, L.END]) expect(driver.events.mark(label)).toBe(false);
    expect(driver.events.remoteMark(L.FIRST_CRACK)).toBe(false);
    expect(driver.snapshot().events).toEqual([]);
  });

  it('records each mark with the phase record it sets', () => {
    const driver = chargedAt();
    const marks: Array<[string, number, number]> = [
      [L.DRY_END, 250, 151.2],
      [L.FIRST_CRACK, 480, 196],
      [L.SECOND_CRACK, 590, 221.5],
      [L.END, 600, 222],
    ];
    for (const [label, r, bt] of marks) {
      driver.tick(r + 0.4, bt);
      expect(driver.events.mark(label)).toBe(true);
    }
    const { events, phase, firstCrackTime } = driver.snapshot();
    expect(events.map((e) => [e.label, e.time, e.color])).toEqual([
      [L.CHARGE, 0, '#22c55e'],
      [L.DRY_END, 250, '#eab308'],
      [L.FIRST_CRACK, 480, '#f59e0b'],
      [L.SECOND_CRACK, 590, '#EF5B54'],
      [L.END, 600, '#6b7280'],
    ]);
    expect(phase).toMatchObject({
      dryEndTime: 250,
      dryEndTemp: 151.2,
      firstCrackTime: 480,
      firstCrackTemp: 196,
      secondCrackTime: 590,
      secondCrackTemp: 221.5,
      dropTime: null,
    });
    expect(firstCrackTime).toBe(480);
  });

  it('moves an existing event instead of adding a second one', () => {
    const driver = chargedAt();
    driver.tick(100, 120);
    driver.events.mark(L.SECOND_CRACK);
    driver.tick(110, 121);
    driver.events.mark(L.SECOND_CRACK);
    expect(driver.snapshot().events.filter((e) => e.label === L.SECOND_CRACK)).toEqual([
      { time: 110, label: L.SECOND_CRACK, color: '#EF5B54' },
    ]);
  });

  it.each([
    ['button', 1, true],
    ['keyboard', 0, false],
  ] as const)('Drop by %s: paused %i time(s), automatic Drop silenced: %s', (route, pauses, silenced) => {
    const driver = new SessionDriver({ autoDropEnabled: true, dropMode: 'temp', dropTemp: 205 });
    driver.reading(200);
    driver.charge();
    driver.run(0, 300, () => 190);
    driver.events.mark(L.DROP, undefined, route);
    expect(driver.pauses).toBe(pauses);
    expect(driver.snapshot().phase).toMatchObject({ dropTime: 299, dropTemp: 190 });
    driver.tick(300, 206);
    driver.tick(300.5, 207);
    expect(driver.eventTime(L.DROP)).toBe(silenced ? 299 : 300);
  });

  it('a First Crack marked by hand is never moved by automatic detection', () => {
    const driver = new SessionDriver({ autoFirstCrackEnabled: true, autoDryEndEnabled: false, firstCrackTemp: 200 });
    driver.reading(200);
    driver.charge();
    driver.run(0, 400, (r) => 150 + r / 10);
    driver.events.mark(L.FIRST_CRACK);
    driver.run(400, 600, (r) => 150 + r / 10); // crosses 200 °C at 500 s
    const { phase, firstCrackTime, events } = driver.snapshot();
    expect(events.filter((e) => e.label === L.FIRST_CRACK)).toHaveLength(1);
    expect(driver.eventTime(L.FIRST_CRACK)).toBe(399);
    expect(phase.firstCrackTime).toBe(399);
    expect(firstCrackTime).toBe(399);
  });
});

describe('remote marks', () => {
  it('apply once per label and only for the four remote labels', () => {
    const driver = chargedAt();
    driver.tick(300, 197);
    driver.events.mark(L.FIRST_CRACK);
    const before = driver.snapshot();
    expect(driver.events.remoteMark(L.FIRST_CRACK)).toBe(false);
    expect(driver.snapshot()).toBe(before);
    expect(driver.events.remoteMark(L.CHARGE)).toBe(false);
    expect(driver.events.remoteMark(L.END)).toBe(false);
    expect(driver.events.remoteMark(L.SECOND_CRACK)).toBe(true);
    driver.tick(400, 210);
    expect(driver.events.remoteMark(L.DROP)).toBe(true);
    expect(driver.pauses).toBe(0);
    expect(driver.snapshot().phase).toMatchObject({ secondCrackTime: 300, dropTime: 400, dropTemp: 210 });
  });
});

describe('editing and deleting', () => {
  it('moving Charge from 0:00 to 0:10 moves everything else 10 s earlier', () => {
    const driver = chargedAt();
    driver.tick(95, 90);
    driver.events.mark(L.DRY_END);
    driver.tick(480, 196);
    driver.events.mark(L.FIRST_CRACK);
    driver.tick(500, 199);
    expect(driver.events.editEventTime(0, '0:10')).toBe(true);
    const { events, phase, firstCrackTime } = driver.snapshot();
    expect(events.map((e) => e.time)).toEqual([0, 85, 470]);
    expect(phase).toMatchObject({ chargeTime: 0, dryEndTime: 85, firstCrackTime: 470 });
    expect(firstCrackTime).toBe(470);
    expect(driver.shifts).toEqual([10]);
    expect(driver.view.elapsedSeconds).toBe(490);
  });

  it('a later event follows its edit into the phase record; unreadable input changes nothing', () => {
    const driver = chargedAt();
    driver.tick(480, 196);
    driver.events.mark(L.FIRST_CRACK);
    expect(driver.events.editEventTime(1, 'soon')).toBe(false);
    expect(driver.events.editEventTime(1, '7:45')).toBe(true);
    expect(driver.snapshot().phase.firstCrackTime).toBe(465);
    expect(driver.snapshot().firstCrackTime).toBe(465);
    expect(driver.events.editEventTime(0, 0)).toBe(true);
    expect(driver.shifts).toEqual([]);
    driver.events.deleteEvent(1);
    expect(driver.snapshot().events.map((e) => e.label)).toEqual([L.CHARGE]);
  });

  it.each([
    ['1:05', 65],
    [' 12:3 ', 723],
    ['90', 90],
    ['12.6', 13],
    ['-5', 0],
    ['999:00', 7200],
    [42.4, 42],
    ['1:5:0', null],
    ['', null],
    ['abc', null],
    [Number.NaN, null],
  ] as const)('reads the edited time %j as %j', (input, expected) => {
    expect(parseEventTime(input)).toBe(expected);
  });

  it('chart menu marks move or add within the elapsed time; notes and control changes append', () => {
    const driver = chargedAt();
    driver.tick(300, 180);
    driver.events.markAtTime(L.FIRST_CRACK, '#f59e0b', 420);
    driver.events.markAtTime(L.FIRST_CRACK, '#f59e0b', 250);
    driver.events.markAtTime(L.CHARGE, '#10b981', -30, { min: -20, max: 600 });
    driver.events.addNote('smoke', 120);
    driver.events.addNote('smoke', 130);
    driver.events.addControlChange('Drum', 55.7, 140);
    driver.events.addControlChange('Power', 80, 150);
    expect(driver.snapshot().events.map((e) => [e.label, e.time, e.color])).toEqual([
      [L.CHARGE, -20, '#22c55e'],
      [L.FIRST_CRACK, 250, '#f59e0b'],
      ['📝 smoke', 120, '#6b7280'],
      ['📝 smoke', 130, '#6b7280'],
      ['Drum 55rpm', 140, '#10b981'],
      ['Power 80%', 150, '#EF5B54'],
    ]);
    // The chart menu leaves the phase record alone.
    expect(driver.snapshot().phase.firstCrackTime).toBeNull();
  });
});

describe('commands and recovery', () => {
  it('Prepare clears the roast; a restored roast keeps its detectors quiet', () => {
    const driver = new SessionDriver({ autoFirstCrackEnabled: true, autoDryEndEnabled: true });
    driver.events.restore({
      events: [
        { time: 0, label: L.CHARGE, color: '#22c55e' },
        { time: 470, label: L.FIRST_CRACK, color: '#f59e0b' },
      ],
      phase: { ...driver.snapshot().phase, chargeTime: 0, chargeTemp: 200, dryEndTime: 260, firstCrackTime: 470 },
      firstCrackTime: 470,
    });
    driver.view = { ...driver.view, charged: true, roasting: true, chargeInstant: driver.now - 500_000 };
    driver.run(500, 520, () => 205);
    expect(driver.snapshot().events.map((e) => e.time)).toEqual([0, 470]);
    driver.events.onCommand('prepare', driver.view);
    expect(driver.snapshot().events).toEqual([]);
    expect(driver.snapshot().phase.chargeTemp).toBeNull();
  });

  it('keeps the phase settings in storage and falls back to the defaults', async () => {
    const { loadPhaseSettings, PHASE_SETTINGS_KEY, DEFAULT_PHASE_SETTINGS } = await import('./phase-settings');
    const { FakeStorage } = await import('../../frame/testing/fake-storage');
    const store = new FakeStorage();
    store.setItem(PHASE_SETTINGS_KEY, '{"dryEndTemp":160}');
    expect(loadPhaseSettings(store)).toEqual({ ...DEFAULT_PHASE_SETTINGS, dryEndTemp: 160 });
    store.setItem(PHASE_SETTINGS_KEY, '{not json');
    expect(loadPhaseSettings(store)).toEqual(DEFAULT_PHASE_SETTINGS);
    const driver = new SessionDriver({ dropMode: 'temp' });
    expect(driver.snapshot().settings.dropMode).toBe('temp');
  });
});
