// Every route the site serves, without the locale prefix. The build writes one index.html per route and locale.
export const PAGE_ROUTES = [
  '/login',
  '/signup',
  '/forgot-password',
  '/auth/reset-password',
  '/roasting',
  '/roasting/new-log',
  // The log id follows as a further path segment (served by the same page) or comes as the query key `id`.
  '/roasting/view-log',
  '/roasting-logs',
  '/roasting/templates',
  '/cupping',
  '/mypage',
  '/factory/inventory',
  '/ble-test',
] as const;

// The developer and harness pages (they open serial ports and write test data): built into the test edition
// only, never into the product.
export const DEV_ROUTES = [
  '/dev/roaster', '/dev/machines', '/dev/roast-save', '/dev/live-chart', '/dev/compare', '/dev/plan-editor',
] as const;

// Routes also served without a locale: the recovery mail links to the web site's /auth/reset-password; /ble-test
// forwards to the browser's locale.
export const ROOT_ROUTES = ['/auth/reset-password', '/ble-test'] as const;
