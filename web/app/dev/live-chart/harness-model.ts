// The harness's two sources of a chart view: a real session fed by the simulated roaster at a chosen time scale,
// and a synthetic one-hour curve the benchmark appends to by hand.
import { RoastEvents } from '../../../roasting/events/roast-events';
import { pageSessionEffects } from '../../roasting/page-session-effects';
import { RoastSession } from '../../../roasting/session/roast-session';
import { SimulationSource, simulatedProfile } from '../../../roasting/session/simulation';
import { scaledSessionEffects } from '../../../roasting/session/time-scale';
import type { KeyValueStore } from '../../../roaster/effects';
import type { RoastSample, RoastSessionView } from '../../../roasting/types';

class MemoryStore implements KeyValueStore {
  private readonly values = new Map<string, string>();
  getItem = (key: string) => this.values.get(key) ?? null;
  setItem = (key: string, value: string) => void this.values.set(key, value);
  removeItem = (key: string) => void this.values.delete(key);
}

// Control moves at roast seconds, so the chart has flags to place.
const SETPOINT_SCRIPT: { at: number; gas?: number; drum?: number }[] = [
  { at: 90, gas: 80 },
  { at: 240, gas: 60, drum: 50 },
  { at: 400, gas: 45 },
];

export interface SimulatedRoast {
  session: RoastSession;
  events: RoastEvents | null;
  scale: number;
  stop(): void;
}

// Pre-heat for `preheatSeconds` (roast time), then Charge. Local storage stays in memory and autosave is off,
// so a harness roast is never offered for recovery on the real screen.
export function startSimulatedRoast(scale: number, options: { withEvents: boolean; preheatSeconds?: number }): SimulatedRoast {
  const effects = scaledSessionEffects(pageSessionEffects({ local: new MemoryStore(), log: () => {} }), scale);
  const session = new RoastSession(effects);
  session.setAutoSaveEnabled(false);
  const events = options.withEvents ? new RoastEvents(session.eventControl(), new MemoryStore()) : null;
  if (events) session.addListener(events);
  const sim = new SimulationSource(session, effects);
  sim.start();
  session.prepare();
  const script = [...SETPOINT_SCRIPT];
  const unsubscribe = session.subscribe(() => {
    const view = session.getSnapshot();
    while (view.charged && script.length > 0 && view.elapsedSeconds >= script[0].at) {
      const { gas, drum } = script.shift()!;
      session.setControlSetpoints({ ...(gas === undefined ? {} : { gas }), ...(drum === undefined ? {} : { drum }) });
    }
  });
  const charge = effects.timers.setTimeout(() => session.charge(), (options.preheatSeconds ?? 30) * 1000);
  return {
    session,
    events,
    scale,
    stop() {
      effects.timers.clearTimeout(charge);
      unsubscribe();
      sim.stop();
      session.dispose();
    },
  };
}

function syntheticSample(time: number): RoastSample {
  const now = simulatedProfile(time);
  const before = simulatedProfile(Math.max(0, time - 30));
  const rate = (a: number, b: number) => (time < 30 ? 0 : (a - b) * 2);
  return {
    time,
    bt: now.bt,
    et: now.et,
    btRor: rate(now.bt, before.bt),
    etRor: rate(now.et, before.et),
    power: 70,
    airflow: 110,
    drumSpeed: 46,
    gas: 70,
    timestamp: new Date(1_700_000_000_000 + time * 1000).toISOString(),
  };
}

// A recording, charged view whose curve grows in place, as the session's does.
export class SyntheticCurve {
  private readonly curve: RoastSample[] = [];
  private view: RoastSessionView;
  private readonly listeners = new Set<() => void>();

  constructor(samples: number, private readonly step = 0.5) {
    for (let i = 0; i < samples; i++) this.curve.push(syntheticSample(i * step));
    this.view = this.makeView();
  }

  private makeView(): RoastSessionView {
    const last = this.curve[this.curve.length - 1];
    return {
      roasting: true,
      monitoring: false,
      charged: true,
      paused: false,
      ending: false,
      chargeInstant: 1_700_000_000_000,
      elapsedSeconds: Math.floor(last?.time ?? 0),
      bt: last?.bt ?? 0,
      et: last?.et ?? 0,
      btRor: last?.btRor ?? 0,
      etRor: last?.etRor ?? 0,
      gas: 70,
      airflow: 110,
      drumSpeed: 46,
      extras: [],
      curve: this.curve,
      gaps: [],
    };
  }

  append(): void {
    const last = this.curve[this.curve.length - 1];
    this.curve.push(syntheticSample((last?.time ?? -this.step) + this.step));
    this.view = this.makeView();
    for (const listener of this.listeners) listener();
  }

  samples(): readonly RoastSample[] {
    return this.curve;
  }

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = () => this.view;
}
