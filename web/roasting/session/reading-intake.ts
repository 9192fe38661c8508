// How one reading from a data source becomes the engine's live values: which fields each source contributes,
// and the reading filters in front of every one of them.
import type { Reading, SourceKind } from '../../roaster/reading';
import { clampDisplayRor, rejectImplausibleControlValue, rejectTempSpike } from '../../roaster/reading-filters';
import type { ExtraChannelValue, RoastSample } from '../types';

export type { SourceKind } from '../../roaster/reading';

export interface ExtraChannelProfile {
  key: string;
  label?: string;
  unit?: string;
}

export interface LiveValues {
  bt: number;
  et: number;
  // Null when the reading carries no rate of rise to show.
  btRor: number | null;
  etRor: number | null;
  gas: number | null;
  airflow: number | null;
  drumSpeed: number | null;
  extras: readonly ExtraChannelValue[];
}

const SUPPLIES_ROR: ReadonlySet<SourceKind> = new Set(['bridge', 'phidget', 'simulation']);

function control(previous: number | null, next: number | undefined): number | null {
  return rejectImplausibleControlValue(previous, next) ?? null;
}

function labelled(reading: Reading, channels: readonly ExtraChannelProfile[]): ExtraChannelValue[] {
  return (reading.extras ?? [])
    .filter((x) => typeof x.value === 'number' && Number.isFinite(x.value))
    .map((x) => {
      const channel = channels.find((c) => c.key === x.key);
      return { key: x.key, value: x.value, label: channel?.label || x.key, unit: channel?.unit ?? '' };
    });
}

// `seconds` is the time since the previous reading (0 for the first), the spike filter's step allowance.
export function takeReading(
  kind: SourceKind,
  previous: LiveValues,
  reading: Reading,
  seconds: number,
  channels: readonly ExtraChannelProfile[],
): LiveValues {
  const next: LiveValues = {
    ...previous,
    bt: rejectTempSpike(previous.bt, reading.bt, seconds),
    et: rejectTempSpike(previous.et, reading.et, seconds),
    btRor: SUPPLIES_ROR.has(kind) ? clampDisplayRor(reading.btRor) : null,
    etRor: SUPPLIES_ROR.has(kind) ? clampDisplayRor(reading.etRor) : null,
  };
  if (kind === 'phidget') return next;
  if (kind === 'bridge') {
    next.gas = control(previous.gas, reading.burner);
    next.airflow = control(previous.airflow, reading.airPressure);
  } else {
    next.gas = control(previous.gas, reading.gas);
    next.airflow = control(previous.airflow, reading.airflow);
  }
  next.drumSpeed = control(previous.drumSpeed, reading.drumSpeed);
  if (kind !== 'serial' && reading.extras) next.extras = labelled(reading, channels);
  return next;
}

// A bridge roaster's first reading sets the control inputs to what the roaster runs at.
export function bridgeSetpoints(reading: Reading, current: { gas: number; airflow: number; drum: number }) {
  const round = (v: number | undefined, fallback: number) =>
    Math.round(rejectImplausibleControlValue(fallback, v) ?? fallback);
  return {
    gas: round(reading.burner, current.gas),
    airflow: round(reading.airPressure, current.airflow),
    drum: round(reading.drumSpeed, current.drum),
  };
}

// One curve point: the temperatures and rates at `time`, with the controls given (zero for a point made up later).
export function sampleAt(
  time: number,
  temps: { bt: number; et: number },
  ror: { bt: number; et: number },
  controls: Pick<LiveValues, 'gas' | 'airflow' | 'drumSpeed'>,
  now: number,
): RoastSample {
  const { gas, airflow, drumSpeed } = controls;
  const timestamp = new Date(now).toISOString();
  return { time, bt: temps.bt, et: temps.et, btRor: ror.bt, etRor: ror.et, power: gas, airflow, drumSpeed, gas, timestamp };
}
