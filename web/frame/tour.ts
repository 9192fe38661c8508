// The dashboard tutorial: its five steps, when it opens, and where its card goes.
import type { KeyValueStore } from './storage';

export const ONBOARDING_KEY = 'crema-log-onboarding-completed';
export const TOUR_OPEN_DELAY_MS = 500;
export const CARD_MARGIN_PX = 16;
const GAP_PX = 12;

export interface TourStep {
  id: string;
  // The element the step points at, or null for a centred card.
  target: string | null;
}

export const TOUR_STEPS: readonly TourStep[] = [
  { id: 'welcome', target: null },
  { id: 'roaster-connection', target: '[data-tour="roaster-tab"]' },
  { id: 'new-roasting', target: '[data-tour="new-roasting"]' },
  { id: 'event-recording', target: null },
  { id: 'save-and-view', target: '[data-tour="logs-tab"]' },
];

export function tourWanted(storage: KeyValueStore, consentPending: boolean): boolean {
  return !consentPending && storage.getItem(ONBOARDING_KEY) === null;
}

export function finishTour(storage: KeyValueStore): void {
  storage.setItem(ONBOARDING_KEY, 'true');
}

export interface Box {
  top: number;
  left: number;
  width: number;
  height: number;
}

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, Math.max(low, high)));

// Below the target and centred on it, or centred in the window; always 16 px inside the window.
export function placeCard(target: Box | null, card: { width: number; height: number }, view: { width: number; height: number }) {
  const top = target ? target.top + target.height + GAP_PX : (view.height - card.height) / 2;
  const left = target ? target.left + target.width / 2 - card.width / 2 : (view.width - card.width) / 2;
  return {
    top: clamp(top, CARD_MARGIN_PX, view.height - card.height - CARD_MARGIN_PX),
    left: clamp(left, CARD_MARGIN_PX, view.width - card.width - CARD_MARGIN_PX),
  };
}
