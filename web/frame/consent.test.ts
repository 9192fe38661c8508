import { describe, expect, it } from 'vitest';
import {
  analyticsAllowed,
  consentCookie,
  cookieNamed,
  CONSENT_KEY,
  type ConsentPlace,
  type ConsentRecord,
  readConsent,
  saveConsent,
  subscribeConsent,
} from './consent';

const record = (version: number, analytics: boolean, accepted = true): ConsentRecord => ({
  accepted,
  analytics,
  marketing: analytics,
  version,
  timestamp: '2026-01-01T00:00:00.000Z',
});

function place(cookie: string, stored: string | null): ConsentPlace & { cookies: string[]; items: Map<string, string> } {
  const items = new Map<string, string>(stored === null ? [] : [[CONSENT_KEY, stored]]);
  const cookies: string[] = [];
  return {
    items,
    cookies,
    storage: { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v), removeItem: (k) => void items.delete(k) },
    readCookies: () => cookie,
    writeCookie: (c) => void cookies.push(c),
    secure: true,
    events: new EventTarget(),
  };
}

const cookieOf = (r: ConsentRecord) => `theme=x; ${CONSENT_KEY}=${encodeURIComponent(JSON.stringify(r))}`;

describe('reading the record', () => {
  it.each([
    ['a current cookie over a current stored record', cookieOf(record(4, true)), record(4, false), true],
    ['a current stored record over an old cookie', cookieOf(record(3, true)), record(4, false), false],
    ['an old cookie when nothing is current', cookieOf(record(3, true)), null, false],
    ['an old stored record when nothing is current', '', record(2, true), false],
    ['nothing at all', '', null, false],
    ['a broken cookie', `${CONSENT_KEY}=%7Bnot-json`, record(4, true), true],
    ['declined analytics', cookieOf(record(4, false)), null, false],
    ['a record that was not accepted', cookieOf(record(4, true, false)), null, false],
  ])('%s → analytics %j', (_what, cookie, stored, allowed) => {
    expect(analyticsAllowed(readConsent(place(cookie, stored && JSON.stringify(stored))))).toBe(allowed);
  });

  it('counts a record of another version as absent for analytics but still returns it', () => {
    const found = readConsent(place(cookieOf(record(3, true)), null));
    expect(found?.version).toBe(3);
  });
});

describe('saving an answer', () => {
  it.each([
    ['accepted', { accepted: true, analytics: true, marketing: true }],
    ['declined', { accepted: true, analytics: false, marketing: false }],
  ] as const)('%s stores the record in both places and tells listeners', (choice, flags) => {
    const where = place('', null);
    let told = 0;
    subscribeConsent(where, () => told++);
    const saved = saveConsent(where, choice, new Date('2026-03-01T09:00:00Z'));
    expect(saved).toEqual({ ...flags, version: 4, timestamp: '2026-03-01T09:00:00.000Z' });
    expect(JSON.parse(where.items.get(CONSENT_KEY)!)).toEqual(saved);
    expect(where.cookies).toHaveLength(1);
    expect(where.cookies[0]).toMatch(/^cookie-consent=%7B.*; Path=\/; Max-Age=31536000; SameSite=Lax; Secure$/);
    expect(JSON.parse(cookieNamed(where.cookies[0].split(';')[0], CONSENT_KEY)!)).toEqual(saved);
    expect(told).toBe(1);
  });

  it('leaves Secure off on plain http', () => {
    expect(consentCookie(record(4, true), false)).not.toContain('Secure');
  });
});
