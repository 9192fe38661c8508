// Build settings of the page, fixed when the site is built (Vite reads VITE_* from the environment).
// An empty address means "this page's own origin" (the web edition is served by crema-cloud itself); a page
// whose origin is not a web address (the desktop host's crema://app) then uses the local service's default one.

const env = import.meta.env;

export const LOCAL_SERVICE_URL = 'http://127.0.0.1:54321';

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

function withoutTrailingSlash(url: string): string {
  return url.replace(/\/+$/, '');
}

export function resolveServiceUrl(configured: string, pageOrigin: string | null): string {
  if (configured) return withoutTrailingSlash(configured);
  if (pageOrigin && /^https?:\/\//.test(pageOrigin)) return pageOrigin;
  return LOCAL_SERVICE_URL;
}

const pageOrigin = typeof window === 'undefined' ? null : window.location.origin;

export const CLOUD_URL = resolveServiceUrl(text(env.VITE_CREMA_URL), pageOrigin);

export const ANON_KEY = text(env.VITE_CREMA_ANON_KEY);

// The web site's base address without a trailing "/"; by default the cloud service, which serves the site.
export const WEB_URL = resolveServiceUrl(text(env.VITE_WEB_URL) || text(env.VITE_CREMA_URL), pageOrigin);

export const TURNSTILE_SITE_KEY = text(env.VITE_TURNSTILE_SITE_KEY);

// Compiled-in emergency maintenance window (UTC+9 unless the setting carries its own offset).
export const MAINTENANCE_START = text(env.VITE_MAINTENANCE_START) || '2026-12-31T00:00:00+09:00';
export const MAINTENANCE_END = text(env.VITE_MAINTENANCE_END) || '2026-12-31T23:59:00+09:00';
export const SUPPORT_CONTACT = text(env.VITE_SUPPORT_CONTACT) || 'support@cremalog.app';
