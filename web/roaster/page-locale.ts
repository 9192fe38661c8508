// The page's language for texts the roaster sources make outside React, from the page's address (/ko/…, /en/…),
// read at the moment a text is made.
import { localeFromPath, type Locale } from '../frame/locale';

export const pageLocale = (): Locale =>
  (typeof location === 'undefined' ? null : localeFromPath(location.pathname)) ?? 'ko';
