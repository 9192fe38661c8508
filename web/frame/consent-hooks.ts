// React view of the consent record, following changes made anywhere on the page.
import { useSyncExternalStore } from 'react';
import { isCurrent, readConsent, subscribeConsent, type ConsentRecord } from './consent';
import { browserConsentPlace } from './consent-browser';

// The record as text, so an unchanged record is an unchanged snapshot.
const snapshot = () => JSON.stringify(readConsent(browserConsentPlace()));
const subscribe = (listener: () => void) => subscribeConsent(browserConsentPlace(), listener);

export function useConsentRecord(): ConsentRecord | null {
  return JSON.parse(useSyncExternalStore(subscribe, snapshot, () => 'null')) as ConsentRecord | null;
}

// A consent question is pending while no current record exists; it holds back the tutorial and the update prompt.
export function useConsentPending(): boolean {
  return !isCurrent(useConsentRecord());
}
