// Usage analytics, only under consent: a page view per route change and named funnel events. A failure is
// logged and otherwise ignored; nothing a user does waits on it.
import { createClient } from './cloud';
import { analyticsAllowed, readConsent } from './consent';
import { browserConsentPlace } from './consent-browser';
import { readSession, writeSession } from './storage';

export const ANALYTICS_SESSION_KEY = 'analytics_session_id';

export function newAnalyticsSessionId(nowMs: number, random: () => number = Math.random): string {
  let suffix = '';
  while (suffix.length < 9) suffix += Math.floor(random() * 36).toString(36);
  return `${nowMs}-${suffix}`;
}

export function analyticsSessionId(): string {
  const existing = readSession(ANALYTICS_SESSION_KEY);
  if (existing) return existing;
  const id = newAnalyticsSessionId(Date.now());
  writeSession(ANALYTICS_SESSION_KEY, id);
  return id;
}

export function analyticsConsented(): boolean {
  return analyticsAllowed(readConsent(browserConsentPlace()));
}

async function currentUserId(): Promise<string | null> {
  const { data } = await createClient().auth.getSession();
  return data.session?.user.id ?? null;
}

async function insert(table: 'page_views' | 'funnel_events', row: Record<string, unknown>): Promise<void> {
  try {
    const { error } = await createClient().from(table).insert({ ...row, user_id: await currentUserId(), session_id: analyticsSessionId() });
    if (error) console.warn(`[analytics] ${table} insert failed:`, error.message);
  } catch (error) {
    console.warn(`[analytics] ${table} insert failed:`, error);
  }
}

export async function recordPageView(path: string): Promise<void> {
  if (!analyticsConsented()) return;
  await insert('page_views', { path, referrer: document.referrer || null, user_agent: navigator.userAgent });
}

export async function trackFunnelEvent(event: string, params?: Record<string, unknown>): Promise<void> {
  if (!analyticsConsented()) return;
  await insert('funnel_events', { event, params: params ?? null });
}
