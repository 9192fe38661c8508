// The chip row above the plot: one chip per event, joined with the phase segment that starts at it, laid out left
// to right without overlap. When the row does not fit, every chip is shortened one step at a time: first the
// event's time and temperature go, then the segment shows only its share, then the event name goes (its
// coloured dot stays).
import { EVENT_LABELS } from '../events/event-labels';
import { formatRoastTime, type PhaseSegment } from '../events/phase-metrics';
import type { RoastEvent } from '../types';

export interface ChipContent {
  eventIndex: number;
  color: string;
  time: number;
  name: string;
  // "m:ss · 205°", empty without a temperature
  detail: string;
  segment: { name: string; duration: string; share: string } | null;
}

export type ChipStep = 0 | 1 | 2 | 3;

export function chipText(chip: ChipContent, step: ChipStep): string {
  const parts: string[] = [];
  if (step < 3) parts.push(chip.name);
  if (step === 0 && chip.detail) parts.push(chip.detail);
  if (chip.segment) {
    const { name, duration, share } = chip.segment;
    parts.push(step === 0 || step === 1 ? `${name} ${duration} ${share}` : `${name} ${share}`);
  }
  return parts.join(' ');
}

// The segment an event opens: Charge the drying phase, Dry End the Maillard phase, First Crack development.
const SEGMENT_OF: Record<string, PhaseSegment['name']> = {
  [EVENT_LABELS.CHARGE]: 'drying',
  [EVENT_LABELS.DRY_END]: 'maillard',
  [EVENT_LABELS.FIRST_CRACK]: 'development',
};

export interface ChipNames {
  event: (label: string) => string;
  segment: (name: PhaseSegment['name']) => string;
}

export function chipContents(
  events: readonly RoastEvent[],
  segments: readonly PhaseSegment[],
  btAt: (time: number) => number | null,
  names: ChipNames,
): ChipContent[] {
  return events
    .map((event, eventIndex) => {
      const bt = btAt(event.time);
      const segment = segments.find((s) => s.name === SEGMENT_OF[event.label]);
      const digits = segment?.name === 'development' ? 1 : 0;
      return {
        eventIndex,
        color: event.color,
        time: event.time,
        name: names.event(event.label),
        detail: formatRoastTime(event.time) + (bt === null ? '' : ` · ${Math.round(bt)}°`),
        segment: segment
          ? { name: names.segment(segment.name), duration: formatRoastTime(segment.end - segment.start), share: `${segment.share.toFixed(digits)}%` }
          : null,
      };
    })
    .sort((a, b) => a.time - b.time);
}

export interface PlacedChip {
  chip: ChipContent;
  text: string;
  x: number;
  width: number;
}

export interface ChipRowLayout {
  step: ChipStep;
  chips: PlacedChip[];
}

export interface ChipRowSpace {
  left: number;
  right: number;
  gap: number;
  // Dot, padding and the text's width.
  measure: (text: string) => number;
  anchor: (time: number) => number;
}

// Centres each chip on its event when it can, pushes it right of the previous chip, then pulls the row back
// from the right edge; the row fits when it still starts inside the left edge.
function place(contents: readonly ChipContent[], step: ChipStep, space: ChipRowSpace): PlacedChip[] | null {
  const placed = contents.map((chip) => {
    const text = chipText(chip, step);
    return { chip, text, width: space.measure(text), x: 0 };
  });
  let edge = space.left;
  for (const p of placed) {
    p.x = Math.max(space.anchor(p.chip.time) - p.width / 2, edge);
    edge = p.x + p.width + space.gap;
  }
  edge = space.right;
  for (let i = placed.length - 1; i >= 0; i--) {
    const p = placed[i];
    p.x = Math.min(p.x, edge - p.width);
    edge = p.x - space.gap;
  }
  return placed.length === 0 || placed[0].x >= space.left ? placed : null;
}

export function layoutChipRow(contents: readonly ChipContent[], space: ChipRowSpace): ChipRowLayout {
  for (const step of [0, 1, 2] as const) {
    const chips = place(contents, step, space);
    if (chips) return { step, chips };
  }
  // The last step is placed even when it overflows; the canvas clips it.
  const chips = place(contents, 3, space) ?? place(contents, 3, { ...space, left: Number.NEGATIVE_INFINITY })!;
  return { step: 3, chips };
}

export function chipAt(layout: ChipRowLayout, x: number): PlacedChip | null {
  return layout.chips.find((c) => x >= c.x && x <= c.x + c.width) ?? null;
}
