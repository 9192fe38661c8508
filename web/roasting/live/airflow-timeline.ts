// The airflow values sent to the roaster during a roast, as points the chart flags. Rapid slider moves
// collapse into one point so the chart is not covered in flags.
export interface AirflowPoint {
  time: number;
  value: number;
}

export const AIRFLOW_MERGE_SECONDS = 5;

export function addAirflowPoint(points: readonly AirflowPoint[], time: number, value: number): AirflowPoint[] {
  const last = points.at(-1);
  if (last && last.value === value) return [...points];
  if (last && time - last.time < AIRFLOW_MERGE_SECONDS) return [...points.slice(0, -1), { time: last.time, value }];
  return [...points, { time, value }];
}
