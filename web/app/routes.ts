// Every route the site serves, without the locale prefix. The build writes one index.html per route and locale.
export const PAGE_ROUTES = ['/login'] as const;
