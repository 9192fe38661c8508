// Every route the site serves, without the locale prefix. The build writes one index.html per route and locale.
export const PAGE_ROUTES = [
  '/login',
  '/signup',
  '/forgot-password',
  '/auth/reset-password',
  '/roasting',
  '/roasting/new-log',
  '/mypage',
  '/factory/inventory',
  '/dev/roaster',
  '/dev/machines',
  '/dev/roast-save',
  '/dev/live-chart',
  '/ble-test',
] as const;

// Routes also served without a locale: the recovery mail links to the web site's /auth/reset-password; /ble-test
// forwards to the browser's locale.
export const ROOT_ROUTES = ['/auth/reset-password', '/ble-test'] as const;
