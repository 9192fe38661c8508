// Editing a saved roast's events: the event dialog's check, the chart menu's event types and control changes.
import { controlChangeEvent, type ControlKind } from '../../roasting/events/event-labels';
import { parseEventTime, upsertEvent } from '../../roasting/events/event-list';
import type { RoastEvent } from '../../roasting/types';

// The event dialog's palette, apart from the fixed colours of the recorded labels.
export const EVENT_DIALOG_COLORS = [
  '#EF5B54', '#f97316', '#f59e0b', '#eab308', '#84cc16', '#22c55e', '#14b8a6', '#06b6d4',
  '#0ea5e9', '#3b82f6', '#6366f1', '#8b5cf6', '#a855f7', '#d946ef', '#ec4899',
] as const;

export const NEW_EVENT_COLOR = '#EF5B54';

export const EVENT_TYPES = [
  { label: 'Charge', color: '#22c55e' },
  { label: 'Dry End', color: '#10b981' },
  { label: 'First Crack', color: '#f59e0b' },
  { label: 'Second Crack', color: '#EF5B54' },
  { label: 'Drop', color: '#8b5cf6' },
  { label: 'Custom', color: '#6b7280' },
] as const;

export const CUSTOM_EVENT = 'Custom';
export const CUSTOM_EVENT_COLOR = '#6b7280';

// A log without a length still gets a twelve-minute menu.
const FALLBACK_TOTAL_S = 720;

export function chartMenuTime(clickedS: number, totalS: number): number {
  const end = totalS > 0 ? totalS : FALLBACK_TOTAL_S;
  return Math.round(Math.min(end, Math.max(0, clickedS)));
}

// A named type at `time`: the event with that label moves there, or one is added.
export function placeEventType(events: readonly RoastEvent[], label: string, color: string, time: number): RoastEvent[] {
  return upsertEvent(events, { time, label, color });
}

export const CONTROL_RANGES: Readonly<Record<ControlKind, { max: number; placeholder: string }>> = {
  Power: { max: 100, placeholder: 'Power %' },
  Airflow: { max: 100, placeholder: 'Air %' },
  Drum: { max: 120, placeholder: 'Drum rpm' },
};

// A whole number typed for a control, clamped to its range; null for anything else ("12a", "", "1.5").
export function controlChangeAt(kind: ControlKind, typed: string, time: number): RoastEvent | null {
  const text = typed.trim();
  if (!/^-?\d+$/.test(text)) return null;
  const value = Math.min(CONTROL_RANGES[kind].max, Math.max(0, Number(text)));
  return controlChangeEvent(kind, value, time);
}

export type DialogCheck = { ok: true; event: RoastEvent } | { ok: false; key: 'nameRequired' | 'invalidTime' };

export function eventFromDialog(name: string, timeText: string, color: string): DialogCheck {
  const label = name.trim();
  if (!label) return { ok: false, key: 'nameRequired' };
  const time = parseEventTime(timeText);
  if (time === null) return { ok: false, key: 'invalidTime' };
  return { ok: true, event: { time, label, color } };
}

// The dialog's event replaces the one being edited, or joins the list.
export function putDialogEvent(events: readonly RoastEvent[], editing: number | null, event: RoastEvent): RoastEvent[] {
  if (editing === null || editing < 0 || editing >= events.length) return [...events, event];
  return events.map((existing, index) => (index === editing ? event : existing));
}

// For the events tab: by time, each with its place in the stored list.
export function eventsByTime(events: readonly RoastEvent[]): { event: RoastEvent; index: number }[] {
  return events.map((event, index) => ({ event, index })).sort((a, b) => a.event.time - b.event.time || a.index - b.index);
}
