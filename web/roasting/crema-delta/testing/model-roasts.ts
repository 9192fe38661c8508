// Past roasts for the profile tests, drawn from roaster-sim's thermal model (tools/roaster-sim/roast_model.cpp)
// with a per-roast bean time constant and burner offset, sampled once a second like a saved log.
import type { RoastEvent, RoastSample } from '../../types';
import type { ProfileLogRow } from '../profile';

export interface ModelRoastOptions {
  beanTau?: number;
  // Extra ET over the model, reached over the first minutes: a hotter burner.
  etOffset?: number;
  dropBt?: number;
}

export function modelCurve({ beanTau = 340, etOffset = 0, dropBt = 210 }: ModelRoastOptions = {}): RoastSample[] {
  const samples: RoastSample[] = [];
  for (let t = 0; ; t++) {
    const beans = 250 - 225 * Math.exp(-t / beanTau);
    const bt = beans + 175 * Math.exp(-t / 35);
    const burner = 30 * (1 - Math.exp(-t / 240)) + etOffset * (1 - Math.exp(-t / 120));
    const et = 230 - 45 * (1 - Math.exp(-t / 8)) * Math.exp(-t / 100) + burner;
    const controls = { power: null, airflow: null, drumSpeed: null, gas: null };
    samples.push({ time: t, bt, et, btRor: 0, etRor: 0, ...controls, timestamp: '' });
    if (t > 120 && bt >= dropBt) return samples;
  }
}

// The first rising-phase second at which BT reaches `temp`.
export function timeAt(curve: readonly RoastSample[], temp: number): number {
  return curve.find((s) => s.time > 120 && s.bt >= temp)!.time;
}

export function modelEvents(curve: readonly RoastSample[]): RoastEvent[] {
  return [
    { time: 0, label: 'Charge', color: '#22c55e' },
    { time: timeAt(curve, 150), label: 'Dry End', color: '#eab308' },
    { time: timeAt(curve, 196), label: 'First Crack', color: '#f59e0b' },
    { time: curve[curve.length - 1].time, label: 'Drop', color: '#8b5cf6' },
  ];
}

// `count` roasts, three a day, on `machine`, with the bean time constant spread over 300–380 s.
export function modelLogs(count: number, machine = 'Roaster A', name = 'Ethiopia Guji', grams = 2000): ProfileLogRow[] {
  return Array.from({ length: count }, (_, i) => {
    const curve = modelCurve({ beanTau: 300 + ((i * 37) % 80), etOffset: (i % 5) - 2 });
    const created = new Date(2026, 10, 1 + Math.floor(i / 3), 9 + (i % 3), 0, 0);
    return {
      id: `log-${String(i).padStart(3, '0')}`,
      log_name: `${name} #${i + 1}`,
      created_at: created.toISOString(),
      updated_at: created.toISOString(),
      machine,
      input_amount: grams,
      temperature_data: curve,
      events: modelEvents(curve),
    };
  });
}
