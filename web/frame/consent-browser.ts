// The consent record's place in this browser, and the report of each answer to the web site.
import type { Locale } from './locale';
import type { ConsentPlace } from './consent';
import { guardedLocalStorage } from './storage';

export function browserConsentPlace(): ConsentPlace {
  return {
    storage: guardedLocalStorage,
    readCookies: () => {
      try {
        return document.cookie;
      } catch {
        return '';
      }
    },
    writeCookie: (cookie) => {
      try {
        document.cookie = cookie;
      } catch {
        // Refused cookies leave the local-storage copy.
      }
    },
    secure: window.location.protocol === 'https:',
    events: window,
  };
}

export type ConsentReport = 'shown' | 'accepted' | 'declined';

// Fire and forget: a beacon where the browser has one, else a keep-alive request.
export function reportConsent(choice: ConsentReport, locale: Locale): void {
  const body = JSON.stringify({ choice, locale, mobile: window.innerWidth <= 640 });
  try {
    if (typeof navigator.sendBeacon === 'function') {
      if (navigator.sendBeacon('/api/consent', new Blob([body], { type: 'application/json' }))) return;
    }
    void fetch('/api/consent', { method: 'POST', body, keepalive: true, headers: { 'Content-Type': 'application/json' } }).catch(
      () => {},
    );
  } catch {
    // The report is a courtesy; nothing depends on it.
  }
}
