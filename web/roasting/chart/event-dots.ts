// Where the chart marks each event with a dot: on the BT curve, on the ET curve, or nowhere when the events show
// as vertical lines alone (the lines are drawn in every mode).
import { EVENT_LABELS } from '../events/event-labels';
import type { RoastSample } from '../types';
import { sampleIndexAt } from './chart-hits';
import type { ChartScene } from './chart-scene';

export interface EventDot {
  time: number;
  temp: number;
  color: string;
  drop: boolean;
}

// The temperature at `time`, from the newest sample at or before it (the first sample before the curve starts).
export function temperatureAt(curve: readonly RoastSample[], time: number, key: 'bt' | 'et'): number | null {
  const i = sampleIndexAt(curve, time);
  return i >= 0 ? curve[i][key] : curve.length > 0 ? curve[0][key] : null;
}

export function eventDots(scene: Pick<ChartScene, 'events' | 'settings' | 'view'>): EventDot[] {
  const mode = scene.settings.eventDisplayMode;
  if (mode === 'vertical') return [];
  const dots: EventDot[] = [];
  for (const event of scene.events) {
    const temp = temperatureAt(scene.view.curve, event.time, mode);
    if (temp === null) continue;
    dots.push({ time: event.time, temp, color: event.color, drop: event.label === EVENT_LABELS.DROP });
  }
  return dots;
}
