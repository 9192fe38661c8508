import { describe, expect, it } from 'vitest';
import type { PhaseData } from '../types';
import { emptyPhaseData } from './event-list';
import { formatRoastTime, liveMetrics, phaseSegments, type LiveInput } from './phase-metrics';
import { playAlertBeep, ReferenceAlerts, type BeepAudio } from './reference-alerts';

const phase = (p: Partial<PhaseData>): PhaseData => ({ ...emptyPhaseData(), chargeTime: 0, ...p });
const input = (p: Partial<LiveInput>): LiveInput => ({
  phase: phase({}),
  settings: { dryEndTemp: 150, firstCrackTemp: 195 },
  elapsed: 0,
  bt: 0,
  btRor: 0,
  recording: true,
  ...p,
});

describe('live phase metrics', () => {
  it('development ratio with First Crack at 8:00 and Drop at 10:00 is 20.0 %', () => {
    const roast = phase({
      chargeTemp: 200.6,
      firstCrackTime: 480, firstCrackTemp: 196,
      dropTime: 600, dropTemp: 212.34,
    });
    const m = liveMetrics(input({ phase: roast, elapsed: 650, bt: 190 }));
    expect(m.dtrPercent).toBe(20);
    expect(m.dtrTime).toBe('2:00');
    expect(m.chargeTemp).toBe(201);
    expect(m.temperatureRise).toBe(11.7);
    expect(m.riseAfterFirstCrack).toBe(16.3);
    expect(m.firstCrack).toEqual({ kind: 'done' });
  });

  it.each([
    ['Dry End extrapolated from the BT rate', { bt: 120, btRor: 10, elapsed: 200 }, 'dryEnd', '~6:20'],
    ['no Dry End estimate beyond 600 s', { bt: 100, btRor: 2, elapsed: 200 }, 'dryEnd', null],
    ['no estimate with a falling BT', { bt: 120, btRor: -3, elapsed: 200 }, 'dryEnd', null],
    ['no estimate when not recording', { bt: 120, btRor: 10, elapsed: 200, recording: false }, 'dryEnd', null],
    ['First Crack extrapolated', { bt: 175, btRor: 10, elapsed: 400 }, 'firstCrack', '~8:40'],
    [
      'the cremaDelta estimate wins',
      { bt: 175, btRor: 10, elapsed: 400, cremaEstimate: { seconds: 512, marginSec: 9 } },
      'firstCrack',
      '~8:32 ±9s',
    ],
  ])('%s', (_name, p, metric, text) => {
    const m = liveMetrics(input(p as Partial<LiveInput>));
    const value = m[metric as 'dryEnd' | 'firstCrack'];
    expect('text' in value ? value.text : null).toBe(text);
  });

  it('checks First Crack off once BT reaches its setting', () => {
    expect(liveMetrics(input({ bt: 196, btRor: 8, elapsed: 450 })).firstCrack).toEqual({ kind: 'done' });
  });

  it.each([
    [0, '0:00'],
    [65.4, '1:05'],
    [-7, '-0:07'],
    [600, '10:00'],
  ])('writes %d s as %s', (seconds, text) => expect(formatRoastTime(seconds)).toBe(text));
});

describe('phase segments', () => {
  it('splits the roast at Dry End and First Crack', () => {
    const segments = phaseSegments(phase({ dryEndTime: 240, firstCrackTime: 480, dropTime: 601 }), true, 650);
    expect(segments.map((s) => [s.name, s.start, s.end, s.share, s.color])).toEqual([
      ['drying', 0, 240, 40, '#F2B640'],
      ['maillard', 240, 480, 40, '#F08A3C'],
      ['development', 480, 601, 20.1, '#E5534B'],
    ]);
  });

  it('shows only drying before Dry End, nothing before Charge, and no empty segment', () => {
    expect(phaseSegments(phase({}), true, 100).map((s) => s.name)).toEqual(['drying']);
    expect(phaseSegments(phase({}), false, 100)).toEqual([]);
    const empty = phaseSegments(phase({ dryEndTime: 300, firstCrackTime: 300 }), true, 300);
    expect(empty.map((s) => s.name)).toEqual(['drying']);
  });
});

describe('reference alerts', () => {
  const reference = {
    firstCrackTime: 480,
    events: [{ time: 610, label: 'DROP', color: '#8b5cf6' }],
    totalTime: 640,
  };

  it('warns once per roast inside the lead window, and again after Charge clears the flags', () => {
    const alerts = new ReferenceAlerts();
    expect(alerts.check(419, reference, 60)).toEqual([]);
    expect(alerts.check(420, reference, 60)).toEqual([{ key: 'bbp.fcAlert', params: { sec: 60 } }]);
    expect(alerts.check(430, reference, 60)).toEqual([]);
    expect(alerts.check(580.6, reference, 30)).toEqual([{ key: 'bbp.endAlert', params: { sec: 29 } }]);
    alerts.clear();
    expect(alerts.check(479.9, reference, 60)).toEqual([{ key: 'bbp.fcAlert', params: { sec: 0 } }]);
    expect(alerts.check(530, { ...reference, events: [] }, 120).map((a) => a.params.sec)).toEqual([110]);
  });

  it('beeps a short quiet 880 Hz sine', () => {
    const calls: string[] = [];
    const audio: BeepAudio = {
      currentTime: 2,
      destination: 'out',
      createOscillator: () => {
        const o = {
          type: '',
          frequency: { value: 0 },
          connect: () => calls.push(`osc ${o.type} ${o.frequency.value}`),
          start: (t?: number) => calls.push(`start ${t}`),
          stop: (t?: number) => calls.push(`stop ${t}`),
        };
        return o;
      },
      createGain: () => {
        const g = { gain: { value: 0 }, connect: (node: unknown) => calls.push(`gain ${g.gain.value} → ${node}`) };
        return g;
      },
    };
    playAlertBeep(audio);
    expect(calls).toEqual(['osc sine 880', 'gain 0.08 → out', 'start 2', 'stop 2.15']);
  });
});
