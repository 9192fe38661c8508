// The record every roaster data source hands its listeners once per cycle. Temperatures are in °C (a °F
// controller's are converted where they are read); rates of rise are degrees per minute with one decimal.

export interface ReadingExtra {
  key: string;
  value: number;
}

export interface Reading {
  bt: number;
  et: number;
  btRor: number;
  etRor: number;
  timestamp: number;
  // Serial poller: present once the channel is configured and has been read.
  gas?: number;
  airflow?: number;
  drumSpeed?: number;
  // Bridge only.
  burner?: number;
  airPressure?: number;
  extras?: ReadingExtra[];
}

// Where readings go: the roast session hands each source one handle while it is attached.
export type SourceKind = 'serial' | 'bridge' | 'phidget' | 'simulation';

export interface SourceHandle {
  push(reading: Reading): void;
  detach(): void;
}
