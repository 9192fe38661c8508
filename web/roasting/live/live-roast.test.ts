import { describe, expect, it } from 'vitest';
import type { MachineRow } from '../../machines/machine-record';
import type { ConnectResult, LinkState, MachineLink } from '../../roaster/links/machine-link';
import { ManualTime, settle } from '../../roaster/testing/manual-time';
import type { SessionEffects } from '../session/effects';
import { MemoryStore } from '../session/testing/session-harness';
import { seededRandom } from '../session/testing/seeded-random';
import { LiveRoast, type ConnectFn, type LiveNotice } from './live-roast';

const machine = (id: string, preset: string, patch: Partial<MachineRow> = {}): MachineRow =>
  ({ id, name: `roaster ${id}`, preset, user_id: 'u', created_at: '', extra_channels: [], ...patch }) as MachineRow;

// A link the test moves between states, recording what it was sent.
function fakeLink(kind: MachineLink['kind'] = 'bridge') {
  let state: LinkState = 'connected';
  const listeners = new Set<(s: LinkState, m?: string) => void>();
  const sent: [string, number][] = [];
  let disconnects = 0;
  const link: MachineLink = {
    kind,
    label: 'fake',
    state: () => state,
    onState: (l) => (listeners.add(l), () => listeners.delete(l)),
    sendControl: async (control, value) => (sent.push([control, value]), { ok: true }),
    reconnect: async () => ({ ok: true, link }),
    disconnect: async () => void disconnects++,
  };
  return {
    link,
    sent,
    disconnects: () => disconnects,
    move(next: LinkState, message?: string) {
      state = next;
      listeners.forEach((l) => l(next, message));
    },
  };
}

function setup(connect: ConnectFn = async () => ({ ok: false, notice: { key: 'toast.connectError', kind: 'error' } })) {
  const time = new ManualTime();
  const notices: LiveNotice[] = [];
  let uuids = 0;
  const effects: SessionEffects = {
    clock: time,
    timers: time,
    local: new MemoryStore(),
    session: new MemoryStore(),
    random: seededRandom(3),
    uuid: () => `uuid-${++uuids}`,
    wakeLock: { request() {}, release() {} },
    connections: { serialConnected: () => false, bridgeConnected: () => false },
    log: () => {},
  };
  const loader = { recentLogs: async () => [], curves: async () => [], countSince: async () => 0 };
  const live = new LiveRoast({ effects, connect, notify: (n) => notices.push(n), loader, phaseStore: new MemoryStore() });
  return { time, notices, live };
}

const labels = (live: LiveRoast) => live.events.getSnapshot().events.map((e) => e.label);

describe('LiveRoast with the simulated roaster', () => {
  it('records a roast from a simulation profile through keyboard marks and the Drop button', async () => {
    const { time, live } = setup();
    await live.selectMachine(machine('s', 'simulation'));
    expect(live.getSnapshot().link).toMatchObject({ kind: 'simulation', state: 'connected' });
    await time.advance(1000);
    expect(live.session.getSnapshot().connected).toBe(true);

    live.session.start();
    live.shortcut('firstCrack');
    expect(labels(live)).toEqual([]);
    live.shortcut('charge');
    expect(labels(live)).toEqual(['Charge']);
    await time.advance(60_000);
    live.shortcut('firstCrack');
    live.shortcut('drop');
    expect(live.session.getSnapshot().paused).toBe(false);
    live.dropButton();
    expect(labels(live)).toEqual(expect.arrayContaining(['Charge', 'First Crack', 'Drop']));
    expect(live.session.getSnapshot().paused).toBe(true);
    expect(live.session.getSnapshot().curve.length).toBeGreaterThan(100);
    live.dispose();
  });

  it('refuses another profile while monitoring and keeps the simulation running', async () => {
    const { time, notices, live } = setup();
    await live.selectMachine(machine('s', 'simulation'));
    await time.advance(1000);
    live.session.prepare();
    const plan = await live.selectMachine(machine('b', 'giesen'));
    expect(plan.kind).toBe('refused');
    expect(notices.at(-1)).toEqual({ key: 'toast.cannotSwitchWhileRoasting', kind: 'warning' });
    expect(live.getSnapshot().machine?.id).toBe('s');
    expect(live.getSnapshot().link?.kind).toBe('simulation');
    live.dispose();
  });

  it.each([
    // The default gas setpoint sits on the top of its range, so reads reach a little past it.
    ['default ranges', {}, { gas: 100, airflow: 110, drum: 46 }, { gas: [98, 102], airflow: [109, 111], drumSpeed: [45, 47] }],
    [
      'a narrower profile',
      {
        gas_enabled: true,
        air_enabled: true,
        drum_enabled: true,
        gas_settings: { min: 10, max: 80 },
        air_settings: { min: 20, max: 60 },
        drum_settings: { min: 50, max: 70 },
      },
      { gas: 80, airflow: 60, drum: 50 },
      { gas: [78, 82], airflow: [59, 61], drumSpeed: [49, 51] },
    ],
  ] as const)('simulates %s inside the profile ranges', async (_name, patch, setpoints, bounds) => {
    const { time, live } = setup();
    await live.selectMachine(machine('c', 'custom', patch as Partial<MachineRow>));
    await live.simulate();
    expect(live.session.getSnapshot().setpoints).toEqual(setpoints);
    const seen = { gas: new Set<number>(), airflow: new Set<number>(), drumSpeed: new Set<number>() };
    for (let tick = 0; tick < 400; tick += 1) {
      await time.advance(500);
      const view = live.session.getSnapshot();
      for (const name of ['gas', 'airflow', 'drumSpeed'] as const) if (view[name] !== null) seen[name].add(view[name]!);
    }
    for (const name of ['gas', 'airflow', 'drumSpeed'] as const) {
      const values = [...seen[name]];
      expect(values.length).toBeGreaterThan(0);
      expect(Math.min(...values)).toBeGreaterThanOrEqual(bounds[name][0]);
      expect(Math.max(...values)).toBeLessThanOrEqual(bounds[name][1]);
    }
    live.dispose();
  });

  it('stops the simulation when another profile is chosen while idle', async () => {
    const { time, live } = setup();
    await live.selectMachine(machine('s', 'simulation'));
    await live.selectMachine(machine('c', 'custom'));
    expect(live.getSnapshot().link).toBeNull();
    await time.advance(1500);
    expect(live.session.getSnapshot().connected).toBe(false);
    live.dispose();
  });
});

describe('LiveRoast connecting a roaster', () => {
  it('counts failed attempts and names a thrown error', async () => {
    let calls = 0;
    const { notices, live } = setup(async () => {
      calls++;
      if (calls === 1) return { ok: false, notice: { key: 'toast.bridgeNotRunning', kind: 'error' } };
      throw new TypeError('boom');
    });
    await live.selectMachine(machine('b', 'giesen'));
    await live.connect();
    expect(live.getSnapshot()).toMatchObject({ failedAttempts: 1, trouble: null });
    await live.connect();
    expect(live.getSnapshot()).toMatchObject({ failedAttempts: 2, trouble: 'failed', connecting: false });
    expect(notices).toEqual([
      { key: 'toast.bridgeNotRunning', kind: 'error' },
      { key: 'toast.connectError', kind: 'error', errorName: 'TypeError' },
    ]);
    // Another profile starts counting afresh, and so does Start.
    await live.selectMachine(machine('c', 'custom'));
    expect(live.getSnapshot()).toMatchObject({ failedAttempts: 0, trouble: null });
    await live.connect();
    expect(live.getSnapshot().failedAttempts).toBe(1);
    live.session.startManualEntry();
    live.session.start();
    expect(live.getSnapshot().failedAttempts).toBe(0);
    live.dispose();
  });

  it('shows the no-port and no-data notices instead of toasts', async () => {
    const fake = fakeLink('serial');
    let silence: () => void = () => {};
    let answer: ConnectResult = { ok: false, notice: { key: 'connectTrouble.no_port', kind: 'warning' } };
    const { notices, live } = setup(async (_row, _target, hooks) => {
      silence = hooks.onSilence;
      return answer;
    });
    await live.connect();
    expect(live.getSnapshot()).toMatchObject({ trouble: 'no_port', failedAttempts: 0 });
    expect(notices).toEqual([]);
    answer = { ok: true, link: fake.link };
    await live.connect();
    expect(live.getSnapshot()).toMatchObject({ trouble: null, link: { kind: 'serial' } });
    silence();
    expect(live.getSnapshot().trouble).toBe('no_data');
    live.dismissTrouble();
    expect(live.getSnapshot().trouble).toBeNull();
    live.dispose();
  });

  it('does not start a second attempt while one runs', async () => {
    let release: (r: ConnectResult) => void = () => {};
    let calls = 0;
    const fake = fakeLink();
    const { live } = setup(() => {
      calls++;
      return new Promise((resolve) => (release = resolve));
    });
    await live.selectMachine(machine('b', 'giesen'));
    const first = live.connect();
    await live.connect();
    expect(calls).toBe(1);
    expect(live.getSnapshot().connecting).toBe(true);
    release({ ok: true, link: fake.link, notice: { key: 'toast.giesenConnected', kind: 'success' } });
    await first;
    expect(live.getSnapshot()).toMatchObject({ connecting: false, failedAttempts: 0, link: { kind: 'bridge', state: 'connected' } });
    live.dispose();
  });

  it('follows the link state, shows the bridge message, sends clamped controls and records airflow', async () => {
    const fake = fakeLink();
    // A real link attaches its source to the session; this one feeds nothing but counts as connected.
    const { time, notices, live } = setup(async (_row, { session }) => (session.attach('bridge'), { ok: true, link: fake.link }));
    await live.selectMachine(machine('b', 'giesen', { air_settings: { min: 80, max: 150 } }));
    await live.connect();
    fake.move('disconnected', 'PLC가 응답하지 않습니다');
    expect(live.getSnapshot().link?.state).toBe('disconnected');
    expect(notices.at(-1)).toEqual({ key: 'toast.giesenDisconnected', kind: 'warning', text: 'PLC가 응답하지 않습니다' });
    fake.move('connected');

    await live.sendControl('gas', 140);
    expect(fake.sent).toEqual([['gas', 100]]);
    expect(live.session.getSnapshot().setpoints.gas).toBe(100);

    // Airflow before Charge changes the setpoint but draws no flag.
    await live.sendControl('airflow', 120);
    expect(live.getSnapshot().airflow).toEqual([]);
    await time.advance(1000);
    live.session.start();
    live.session.charge();
    await time.advance(10_000);
    await live.sendControl('airflow', 20);
    expect(live.getSnapshot().airflow).toEqual([{ time: 10, value: 80 }]);

    live.session.abort();
    await settle();
    expect(live.getSnapshot().airflow).toEqual([]);
    live.dispose();
    expect(fake.disconnects()).toBe(1);
  });
});
