// The reference roasts laid over the live chart: at most five, each keeping the colour of its place in the order
// they were chosen. The first is the reference the alerts and the comparison read.
import type { RoastEvent, RoastSample } from '../types';

export const MAX_OVERLAYS = 5;
export const OVERLAY_COLORS = ['#9ca3af', '#60a5fa', '#a78bfa', '#f472b6', '#34d399'] as const;

export interface OverlayLog {
  id: string;
  name: string | null;
  bean_name: string | null;
  coffee_id: string | null;
  is_target_profile: boolean;
  elapsed_time: number | null;
  first_crack_time: number | null;
  temperature_data: RoastSample[] | null;
  events: RoastEvent[] | null;
}

export interface Overlay extends OverlayLog {
  color: string;
}

export type OverlayToggle =
  | { kind: 'changed'; overlays: Overlay[] }
  | { kind: 'refused'; toast: 'toast.noTempDataInLog' | 'toast.maxOverlaySelected' };

const recolor = (logs: readonly OverlayLog[]): Overlay[] => logs.map((log, i) => ({ ...log, color: OVERLAY_COLORS[i] }));

export const hasCurve = (log: Pick<OverlayLog, 'temperature_data'>) =>
  Array.isArray(log.temperature_data) && log.temperature_data.length > 0;

// A chosen log again removes it; the ones after it move up a colour.
export function toggleOverlay(overlays: readonly Overlay[], log: OverlayLog): OverlayToggle {
  if (overlays.some((o) => o.id === log.id)) return { kind: 'changed', overlays: recolor(overlays.filter((o) => o.id !== log.id)) };
  if (!hasCurve(log)) return { kind: 'refused', toast: 'toast.noTempDataInLog' };
  if (overlays.length >= MAX_OVERLAYS) return { kind: 'refused', toast: 'toast.maxOverlaySelected' };
  return { kind: 'changed', overlays: recolor([...overlays, log]) };
}

// A coffee's target profile goes first, ahead of anything chosen since.
export function withFirstReference(overlays: readonly Overlay[], log: OverlayLog): Overlay[] {
  return recolor([log, ...overlays.filter((o) => o.id !== log.id)].slice(0, MAX_OVERLAYS));
}
