// Texts of the roast-log operations come through one function over the `roastingLog` catalogue namespace, so the
// operations stay free of the page's locale.
import type { Locale } from '../frame/locale';
import { translate, type MessageValues } from '../frame/messages';

export type Translate = (key: string, values?: MessageValues) => string;

export const roastLogTexts = (locale: Locale): Translate => (key, values) => translate(locale, `roastingLog.${key}`, values);
