// `?timeScale=N` runs the session N times faster, for demonstrations and end-to-end runs.
export const MAX_TIME_SCALE = 100;

export function timeScaleOf(search: string): number {
  const value = Number(new URLSearchParams(search).get('timeScale'));
  return Number.isFinite(value) && value >= 1 ? Math.min(MAX_TIME_SCALE, value) : 1;
}
