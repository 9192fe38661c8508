// The cookie-consent record: kept both in local storage and as a cookie, read preferring a current-version
// cookie, and announced to every listener on the page when it changes. Analytics run only under a current
// record that accepted them.
import type { KeyValueStore } from './storage';

export const CONSENT_KEY = 'cookie-consent';
export const CONSENT_VERSION = 4;
export const CONSENT_MAX_AGE_S = 31_536_000;
const CHANGE_EVENT = 'crema-consent-change';

export interface ConsentRecord {
  accepted: boolean;
  analytics: boolean;
  marketing: boolean;
  version: number;
  timestamp: string;
}

export type ConsentChoice = 'accepted' | 'declined';

export function parseConsent(text: string | null | undefined): ConsentRecord | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as Partial<ConsentRecord> | null;
    if (!value || typeof value !== 'object' || typeof value.accepted !== 'boolean') return null;
    return {
      accepted: value.accepted,
      analytics: value.analytics === true,
      marketing: value.marketing === true,
      version: typeof value.version === 'number' ? value.version : 0,
      timestamp: typeof value.timestamp === 'string' ? value.timestamp : '',
    };
  } catch {
    return null;
  }
}

export function cookieNamed(cookies: string, name: string): string | null {
  for (const part of cookies.split(';')) {
    const eq = part.indexOf('=');
    if (eq > 0 && part.slice(0, eq).trim() === name) {
      try {
        return decodeURIComponent(part.slice(eq + 1).trim());
      } catch {
        return null;
      }
    }
  }
  return null;
}

export const isCurrent = (record: ConsentRecord | null): record is ConsentRecord => record?.version === CONSENT_VERSION;

export function chooseConsent(fromCookie: ConsentRecord | null, fromStorage: ConsentRecord | null): ConsentRecord | null {
  if (isCurrent(fromCookie)) return fromCookie;
  if (isCurrent(fromStorage)) return fromStorage;
  return fromCookie ?? fromStorage;
}

export const analyticsAllowed = (record: ConsentRecord | null) => isCurrent(record) && record.accepted && record.analytics;

export function consentRecord(choice: ConsentChoice, now: Date): ConsentRecord {
  const all = choice === 'accepted';
  return { accepted: true, analytics: all, marketing: all, version: CONSENT_VERSION, timestamp: now.toISOString() };
}

export function consentCookie(record: ConsentRecord, secure: boolean): string {
  return `${CONSENT_KEY}=${encodeURIComponent(JSON.stringify(record))}; Path=/; Max-Age=${CONSENT_MAX_AGE_S}; SameSite=Lax${secure ? '; Secure' : ''}`;
}

// Where the record lives on this page; the browser's own in browserConsentPlace().
export interface ConsentPlace {
  storage: KeyValueStore;
  readCookies(): string;
  writeCookie(cookie: string): void;
  secure: boolean;
  events: EventTarget;
}

export function readConsent(place: ConsentPlace): ConsentRecord | null {
  return chooseConsent(parseConsent(cookieNamed(place.readCookies(), CONSENT_KEY)), parseConsent(place.storage.getItem(CONSENT_KEY)));
}

export function saveConsent(place: ConsentPlace, choice: ConsentChoice, now: Date): ConsentRecord {
  const record = consentRecord(choice, now);
  place.storage.setItem(CONSENT_KEY, JSON.stringify(record));
  place.writeCookie(consentCookie(record, place.secure));
  place.events.dispatchEvent(new Event(CHANGE_EVENT));
  return record;
}

export function subscribeConsent(place: ConsentPlace, listener: () => void): () => void {
  place.events.addEventListener(CHANGE_EVENT, listener);
  return () => place.events.removeEventListener(CHANGE_EVENT, listener);
}
