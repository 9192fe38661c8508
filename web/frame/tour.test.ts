import { describe, expect, it } from 'vitest';
import { placeCard, tourWanted, ONBOARDING_KEY, TOUR_STEPS } from './tour';

const view = { width: 1200, height: 800 };
const card = { width: 320, height: 200 };

describe('tour card placement', () => {
  it.each([
    ['centred without a target', null, { top: 300, left: 440 }],
    ['below and centred on a target', { top: 100, left: 500, width: 200, height: 40 }, { top: 152, left: 440 }],
    ['kept 16 px from the left edge', { top: 100, left: 0, width: 40, height: 40 }, { top: 152, left: 16 }],
    ['kept 16 px from the right edge', { top: 100, left: 1180, width: 20, height: 20 }, { top: 132, left: 864 }],
    ['kept 16 px above the bottom edge', { top: 700, left: 500, width: 200, height: 60 }, { top: 584, left: 440 }],
  ])('%s', (_what, target, expected) => {
    expect(placeCard(target, card, view)).toEqual(expected);
  });

  it('sticks to the top-left margin when the window is smaller than the card', () => {
    expect(placeCard(null, card, { width: 200, height: 100 })).toEqual({ top: 16, left: 16 });
  });
});

describe('when the tour opens', () => {
  const storage = (value: string | null) => ({ getItem: () => value, setItem: () => {}, removeItem: () => {} });
  it.each([
    [null, false, true],
    [null, true, false],
    ['true', false, false],
  ])('completed %j, consent pending %j → %j', (stored, pending, wanted) => {
    expect(tourWanted(storage(stored), pending)).toBe(wanted);
  });

  it('has the five steps in order', () => {
    expect(TOUR_STEPS.map((s) => s.id)).toEqual(['welcome', 'roaster-connection', 'new-roasting', 'event-recording', 'save-and-view']);
    expect(ONBOARDING_KEY).toBe('crema-log-onboarding-completed');
  });
});
