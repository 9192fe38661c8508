// Stored and received values are read with a fallback, so a NaN or a missing field never reaches the engine.
export const finiteOr = (value: unknown, fallback: number): number =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;
