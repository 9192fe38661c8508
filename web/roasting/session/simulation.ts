// The simulated roaster: a fixed roast profile after Charge, a gentle wobble before it, noise, display RoR,
// control values around the setpoints and extra channels by unit. It feeds the session like any other source.
import { clampDisplayRor } from '../../roaster/reading-filters';
import type { Reading, ReadingExtra } from '../../roaster/reading';
import { every, type SessionEffects } from './effects';
import type { ExtraChannelProfile } from './reading-intake';
import type { RoastSession, SourceHandle } from './roast-session';

export const SIMULATION_STEP_MS = 500;
const TURNING_POINT_SEARCH_S = 240;

interface ProfileLeg {
  until: number;
  from: number;
  length: number;
  bt: (a: number) => number;
  et: (a: number) => number;
}

const PROFILE: readonly ProfileLeg[] = [
  { until: 25, from: 0, length: 25, bt: (a) => 185 - 100 * a, et: (a) => 215 - 55 * a },
  { until: 60, from: 25, length: 35, bt: (a) => 85 + 15 * a, et: () => 160 },
  { until: 180, from: 60, length: 120, bt: (a) => 100 + 55 * a, et: (a) => 160 + 25 * a },
  { until: 300, from: 180, length: 120, bt: (a) => 155 + 40 * a, et: (a) => 185 + 25 * a },
  { until: 420, from: 300, length: 120, bt: (a) => 195 + 15 * a, et: (a) => 210 + 10 * a },
];

// BT and ET of the simulated roast `t` seconds after Charge, before noise.
export function simulatedProfile(t: number): { bt: number; et: number } {
  const leg = PROFILE.find((l) => t < l.until);
  if (!leg) return { bt: 210 - 0.05 * (t - 420), et: 220 - 0.03 * (t - 420) };
  const a = Math.max(0, t - leg.from) / leg.length;
  return { bt: leg.bt(a), et: leg.et(a) };
}

export function simulatedPreheat(s: number): { bt: number; et: number } {
  return { bt: 185 + 2 * Math.sin(s / 10), et: 215 + 2 * Math.sin(s / 8) };
}

const round1 = (v: number) => Math.round(v * 10) / 10;

// One extra channel's value; `n` is its 1-based number, `noise` uniform in −0.5..0.5.
export function simulatedExtra(unit: string, n: number, s: number, noise: number): number {
  const u = unit.toLowerCase();
  const wave = (period: number) => Math.sin(s / period + n);
  if (u.includes('°') || u === 'c' || u === 'f' || u.includes('temp')) return round1(130 + 70 * wave(40) + 2 * noise);
  if (u.includes('%')) return Math.min(100, Math.max(0, Math.round(55 + 25 * wave(30) + 3 * noise)));
  if (['pa', 'mbar', 'bar', 'kpa', 'press'].some((p) => u.includes(p))) return round1(110 + 30 * wave(25) + 4 * noise);
  if (u.includes('hz') || u.includes('rpm')) return round1(45 + 8 * wave(35) + noise);
  return Math.round(20 + 10 * wave(20) + 2 * noise);
}

export interface SimulatedMachine {
  controls: { gas: boolean; airflow: boolean; drum: boolean };
  extraChannels: readonly ExtraChannelProfile[];
}

export const PLAIN_MACHINE: SimulatedMachine = { controls: { gas: false, airflow: false, drum: false }, extraChannels: [] };

export interface SimulationOptions {
  machine?: SimulatedMachine;
  // The Turning Point found on the simulated readings, whole seconds after Charge.
  onTurningPoint?: (time: number, temperature: number) => void;
}

// The Turning Point rule applied to the simulated readings: BT has fallen, then rises by more than 0.1.
class TurningPointWatch {
  private previous: number | null = null;
  private fallen = false;
  private found = false;

  constructor(readonly chargeInstant: number | null) {}

  check(t: number, bt: number, step: number): { time: number; temperature: number } | null {
    if (this.found || t >= TURNING_POINT_SEARCH_S) return null;
    const p = this.previous;
    this.previous = bt;
    if (p === null) return null;
    if (bt < p - 0.1) this.fallen = true;
    if (!this.fallen || bt <= p + 0.1) return null;
    this.found = true;
    return { time: Math.max(0, Math.round(t - step)), temperature: p };
  }
}

export class SimulationSource {
  private handle: SourceHandle | null = null;
  private stopTimer: (() => void) | null = null;
  private s = 0;
  private recent: { bt: number; et: number }[] = [];
  private turningPoint = new TurningPointWatch(null);

  constructor(
    private readonly session: RoastSession,
    private readonly effects: Pick<SessionEffects, 'timers' | 'clock' | 'random'>,
    private readonly options: SimulationOptions = {},
  ) {}

  get running(): boolean {
    return this.handle !== null;
  }

  start(): void {
    if (this.handle) return;
    this.handle = this.session.attach('simulation');
    this.s = 0;
    this.recent = [];
    this.handle.push(this.reading(185, 215));
    this.stopTimer = every(this.effects.timers, SIMULATION_STEP_MS, () => this.step());
  }

  stop(): void {
    this.stopTimer?.();
    this.stopTimer = null;
    this.handle?.detach();
    this.handle = null;
  }

  private noise(): number {
    return this.effects.random() - 0.5;
  }

  private step(): void {
    this.s += SIMULATION_STEP_MS / 1000;
    const view = this.session.getSnapshot();
    let values: { bt: number; et: number };
    if (view.charged) {
      const t = view.chargeInstant === null ? 0 : (this.effects.clock.now() - view.chargeInstant) / 1000;
      values = simulatedProfile(t);
      values = { bt: values.bt + this.noise() * 0.5, et: values.et + this.noise() * 0.5 };
      this.watchTurningPoint(view.chargeInstant, t, values.bt);
    } else {
      values = simulatedPreheat(this.s);
      values = { bt: values.bt + this.noise() * 0.5, et: values.et + this.noise() * 0.5 };
    }
    this.handle?.push(this.reading(values.bt, values.et));
  }

  private watchTurningPoint(chargeInstant: number | null, t: number, bt: number): void {
    if (this.turningPoint.chargeInstant !== chargeInstant) this.turningPoint = new TurningPointWatch(chargeInstant);
    const found = this.turningPoint.check(t, bt, SIMULATION_STEP_MS / 1000);
    if (found) this.options.onTurningPoint?.(found.time, found.temperature);
  }

  private reading(bt: number, et: number): Reading {
    this.recent.push({ bt, et });
    if (this.recent.length > 5) this.recent.shift();
    const oldest = this.recent[0];
    // Five readings 500 ms apart span two seconds, a thirtieth of a minute.
    const ror = (now: number, then: number) => (this.recent.length < 5 ? 0 : clampDisplayRor(round1((now - then) * 30)));
    const reading: Reading = {
      bt,
      et,
      btRor: ror(bt, oldest.bt),
      etRor: ror(et, oldest.et),
      timestamp: this.effects.clock.now(),
    };
    return { ...reading, ...this.controls(), ...this.extras() };
  }

  private controls(): Partial<Reading> {
    const machine = this.options.machine ?? PLAIN_MACHINE;
    const { gas, airflow, drum } = machine.controls;
    const all = !gas && !airflow && !drum && machine.extraChannels.length === 0;
    const setpoints = this.session.getSnapshot().setpoints;
    const values: Partial<Reading> = {};
    if (all || gas) values.gas = Math.round(setpoints.gas + 1.5 * Math.sin(this.s / 30));
    if (all || airflow) values.airflow = Math.round(setpoints.airflow + Math.sin(this.s / 25));
    if (all || drum) values.drumSpeed = Math.round(setpoints.drum + 0.5 * Math.sin(this.s / 20));
    return values;
  }

  private extras(): { extras?: ReadingExtra[] } {
    const channels = this.options.machine?.extraChannels ?? [];
    if (channels.length === 0) return {};
    const value = (unit: string | undefined, n: number) => simulatedExtra(unit ?? '', n, this.s, this.noise());
    return { extras: channels.map((c, i) => ({ key: c.key, value: value(c.unit, i + 1) })) };
  }
}
