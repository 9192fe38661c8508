import { describe, expect, it } from 'vitest';
import { ManualTime } from '../../roaster/testing/manual-time';
import { FakeStorage } from '../../frame/testing/fake-storage';
import { emptyPhaseData } from '../events/event-list';
import type { PhaseData, RoastSessionView } from '../types';
import { CREMA_DELTA_CONFIG_KEY, DEFAULT_CREMA_DELTA_CONFIG } from './config';
import { CremaDeltaIndicator } from './crema-delta-indicator';
import type { RoastLogLoader } from './profile-request';
import { modelLogs } from './testing/model-roasts';

const baseView: RoastSessionView = {
  roasting: false,
  monitoring: true,
  charged: false,
  paused: false,
  ending: false,
  chargeInstant: null,
  elapsedSeconds: 0,
  bt: 0,
  et: 0,
  btRor: 0,
  etRor: 0,
  gas: null,
  airflow: null,
  drumSpeed: null,
  extras: [],
  curve: [],
  gaps: [],
};

const rows = modelLogs(10);
const loader: RoastLogLoader = {
  recentLogs: async () => rows.map(({ temperature_data: _t, events: _e, ...meta }) => meta),
  curves: async (ids) => rows.filter((r) => ids.includes(r.id)),
  countSince: async () => 0,
};

function setUp(stored?: string) {
  const time = new ManualTime();
  const store = new FakeStorage();
  if (stored) store.setItem(CREMA_DELTA_CONFIG_KEY, stored);
  let phase: PhaseData = emptyPhaseData();
  const indicator = new CremaDeltaIndicator({ clock: time, timers: time, loader, store, phase: () => phase });
  return { time, store, indicator, setPhase: (p: Partial<PhaseData>) => (phase = { ...phase, ...p }) };
}

describe('cremaDelta indicator', () => {
  it('computes every second from the readings and collects Δ only while recording after Charge', async () => {
    const { time, indicator } = setUp();
    let view = baseView;
    let bt = 150;
    let et = 200;
    // Readings at 2 Hz: ET +8 °C/min, BT +3 °C/min.
    const feed = async (seconds: number) => {
      for (let i = 0; i < seconds * 2; i++) {
        bt += 3 / 120;
        et += 8 / 120;
        view = { ...view, bt, et, elapsedSeconds: view.charged ? view.elapsedSeconds + 0.5 : 0 };
        indicator.onTemperatures(bt, et, view);
        await time.advance(500);
      }
    };
    indicator.start();
    await feed(30);
    expect(indicator.getSnapshot().result?.status).toBe('accumulation');
    expect(indicator.getSnapshot().live).toEqual([]);

    view = { ...view, monitoring: false, roasting: true, charged: true, elapsedSeconds: 0 };
    indicator.onCommand('charge', view);
    await time.advance(1000);
    // Charge cleared the engine: one reading is no rate yet.
    expect(indicator.getSnapshot().result).toMatchObject({ etr: 0, btr: 0, status: 'normal' });
    await feed(40);
    const { live, result } = indicator.getSnapshot();
    expect(result?.delta).toBeCloseTo(5, 0);
    expect(live.length).toBeGreaterThanOrEqual(39);
    expect(new Set(live.map((p) => p.x)).size).toBe(live.length);

    // The next batch of the visit: its Δ line starts empty, not with the first batch's points.
    view = { ...view, elapsedSeconds: 0 };
    indicator.onCommand('charge', view);
    expect(indicator.getSnapshot().live).toEqual([]);
    await feed(3);
    expect(indicator.getSnapshot().live[0].x).toBeLessThanOrEqual(1);

    indicator.stop();
    const before = indicator.getSnapshot();
    await time.advance(5000);
    expect(indicator.getSnapshot()).toBe(before);
  });

  it('keeps edited parameters and falls back to the defaults when the stored ones are unreadable', () => {
    const { indicator, store } = setUp('{"smoothTauSec":4}');
    expect(indicator.getSnapshot().config).toEqual({ ...DEFAULT_CREMA_DELTA_CONFIG, smoothTauSec: 4 });
    indicator.setConfig({ deadbandCpm: 2.5 });
    expect(JSON.parse(store.getItem(CREMA_DELTA_CONFIG_KEY)!)).toMatchObject({ smoothTauSec: 4, deadbandCpm: 2.5 });
    expect(setUp('[1,2').indicator.getSnapshot().config).toEqual(DEFAULT_CREMA_DELTA_CONFIG);
  });

  it('fetches the profile outside a recording only, and offers the First Crack estimate after Dry End', async () => {
    const { indicator, setPhase } = setUp();
    const request = {
      logName: 'Ethiopia Guji',
      machineName: 'Roaster A',
      machineId: null,
      chargeWeightG: 2000,
      userId: 'u',
    };
    indicator.onTemperatures(100, 150, { ...baseView, roasting: true });
    await indicator.requestProfile(request);
    expect(indicator.getSnapshot().profile.tier).toBeNull();

    indicator.onCommand('reset', baseView);
    await indicator.requestProfile(request);
    const { profile } = indicator.getSnapshot();
    expect(profile).toMatchObject({ tier: 'product', have: 10, loading: false });
    await indicator.determineFirstOfDay('u');
    expect(indicator.getSnapshot().firstOfDay).toBe(true);

    indicator.onCommand('charge', { ...baseView, charged: true, roasting: true });
    indicator.onTick(200, 140, { ...baseView, charged: true, roasting: true, elapsedSeconds: 200 });
    setPhase({ dryEndTime: 190 });
    indicator.step(1_000);
    // Dry End only 10 s ago: the usual First Crack time stands in for the prediction.
    const model = profile.profile!.firstCrack!;
    const usual = { seconds: model.meanSec, marginSec: Math.max(5, Math.round(model.sdSec)) };
    expect(indicator.getSnapshot().firstCrackEstimate).toEqual(usual);
    setPhase({ firstCrackTime: 420 });
    indicator.step(2_000);
    expect(indicator.getSnapshot().firstCrackEstimate).toBeNull();
  });
});
