import { describe, expect, it } from 'vitest';

import type { RoastSample } from '../types';
import { OVERLAY_COLORS, toggleOverlay, withFirstReference, type Overlay, type OverlayLog } from './overlay-selection';

const point: RoastSample = { time: 0, bt: 200, et: 230, btRor: 0, etRor: 0, power: null, airflow: null, drumSpeed: null, gas: null, timestamp: '' };

const log = (id: string, curve: RoastSample[] | null = [point]): OverlayLog => ({
  id, name: id, bean_name: null, coffee_id: null, is_target_profile: false, elapsed_time: 600, first_crack_time: null,
  temperature_data: curve, events: [],
});

function choose(...ids: string[]): Overlay[] {
  let overlays: Overlay[] = [];
  for (const id of ids) {
    const result = toggleOverlay(overlays, log(id));
    if (result.kind !== 'changed') throw new Error(`refused ${id}`);
    overlays = result.overlays;
  }
  return overlays;
}

describe('overlay selection', () => {
  it('five take the five colours in order; a sixth is refused and changes nothing', () => {
    const five = choose('a', 'b', 'c', 'd', 'e');
    expect(five.map((o) => [o.id, o.color])).toEqual(['a', 'b', 'c', 'd', 'e'].map((id, i) => [id, OVERLAY_COLORS[i]]));
    expect(toggleOverlay(five, log('f'))).toEqual({ kind: 'refused', toast: 'toast.maxOverlaySelected' });
  });

  it.each<[string, RoastSample[] | null]>([
    ['no curve', null],
    ['an empty curve', []],
  ])('a log with %s warns and is not added', (_name, curve) => {
    expect(toggleOverlay(choose('a'), log('x', curve))).toEqual({ kind: 'refused', toast: 'toast.noTempDataInLog' });
  });

  it('choosing a chosen log removes it and the later ones move up a colour, freeing a place', () => {
    const result = toggleOverlay(choose('a', 'b', 'c', 'd', 'e'), log('b'));
    expect(result.kind === 'changed' && result.overlays.map((o) => [o.id, o.color])).toEqual(
      ['a', 'c', 'd', 'e'].map((id, i) => [id, OVERLAY_COLORS[i]]),
    );
  });

  it('a target profile becomes the first reference without a duplicate, keeping at most five', () => {
    expect(withFirstReference(choose('a', 'b', 'c', 'd', 'e'), log('t')).map((o) => o.id)).toEqual(['t', 'a', 'b', 'c', 'd']);
    expect(withFirstReference(choose('a', 't'), log('t')).map((o) => [o.id, o.color])).toEqual([
      ['t', OVERLAY_COLORS[0]],
      ['a', OVERLAY_COLORS[1]],
    ]);
  });
});
