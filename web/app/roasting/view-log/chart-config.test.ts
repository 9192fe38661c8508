import { describe, expect, it } from 'vitest';
import type { RoastSample } from '../../../roasting/types';
import { timeAxisMax, viewerChartConfig } from './chart-config';

const sample = (time: number): RoastSample => ({
  time, bt: 150 + time / 10, et: 200, btRor: 10, etRor: 12, power: null, airflow: null, drumSpeed: null, gas: null, timestamp: '',
});
const event = (time: number, label = 'Drop') => ({ time, label, color: '#8b5cf6' });

describe('time axis of the viewer chart', () => {
  it.each([
    ['no total, no curve', 0, [], [], 720],
    ['the total', 600, [sample(0), sample(590)], [event(580)], 600],
    ['a curve running past the total', 600, [sample(0), sample(640)], [], 640],
    ['an event after the curve', 600, [sample(600)], [event(655)], 655],
    ['no total but a short curve', 0, [sample(300)], [], 720],
    ['no total and a long curve', 0, [sample(900)], [event(880)], 900],
  ])('%s → 0..%s', (_name, total, samples, events, expected) => {
    expect(timeAxisMax(total as number, samples as RoastSample[], events as ReturnType<typeof event>[])).toBe(expected);
  });
});

describe('viewer chart configuration', () => {
  const config = viewerChartConfig(
    { samples: [sample(0), sample(30)], events: [event(20, 'First Crack')], totalS: 600 },
    { bt: 'BT', et: 'ET', axisTime: 'Time', axisTemp: 'Temp' },
    { text: '#000', grid: '#eee' },
  );

  it('draws the four curves with their colours, widths, dashes and axes', () => {
    const styles = config.data.datasets.map((d) => [d.label, d.borderColor, d.borderWidth, d.borderDash ?? null, d.yAxisID]);
    expect(styles).toEqual([
      ['BT', '#EF5B54', 2, null, 'y'],
      ['ET', '#3b82f6', 2, [5, 5], 'y'],
      ['BT ROR', '#f97316', 1.5, null, 'ror'],
      ['ET ROR', '#22c55e', 1.5, [3, 3], 'ror'],
    ]);
    expect(config.data.datasets[0].data).toEqual([{ x: 0, y: 150 }, { x: 30, y: 153 }]);
  });

  it('fixes the three axes and labels the time in m:ss', () => {
    const scales = config.options!.scales as Record<string, { min: number; max: number; ticks: { stepSize: number; callback?: (v: number) => string }; title: { text: string } }>;
    expect(['x', 'y', 'ror'].map((id) => [scales[id].min, scales[id].max, scales[id].ticks.stepSize, scales[id].title.text])).toEqual([
      [0, 600, 60, 'Time'],
      [100, 250, 10, 'Temp'],
      [-5, 25, 5, 'ROR (°C/min)'],
    ]);
    expect([0, 60, 540].map((v) => scales.x.ticks.callback!(v))).toEqual(['0:00', '1:00', '9:00']);
    expect(config.options!.animation).toBe(false);
    expect(config.options!.plugins!.legend!.position).toBe('bottom');
  });

  it('marks each event with a line in its colour and its label', () => {
    expect(config.options!.plugins!.markerLines!.lines).toEqual([{ x: 20, color: '#8b5cf6', label: 'First Crack' }]);
  });
});
