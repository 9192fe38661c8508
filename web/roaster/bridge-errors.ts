// What the page tells a user when the bridge reports a roaster network error, and which browsers cannot reach
// a local bridge at all.
import type { Locale } from '../frame/locale';
import { translate } from '../frame/messages';

const NETWORK_ERROR_CODES = ['EHOSTUNREACH', 'ECONNREFUSED', 'ETIMEDOUT', 'ENETUNREACH', 'ECONNRESET'] as const;

const IPV4_WITH_PORT = /(?:^|[^\d.])((?:\d{1,3}\.){3}\d{1,3}:\d{1,5})(?!\d)/;

export function bridgeErrorText(message: string, locale: Locale = 'ko'): string {
  const code = NETWORK_ERROR_CODES.find((c) => message.includes(c));
  if (!code) return message;
  const address = IPV4_WITH_PORT.exec(message)?.[1];
  return translate(locale, `roaster.network.${code}`, { suffix: address ? ` (${address})` : '' });
}

// Texts the bridge itself answers with in Korean, in the page's language.
const BRIDGE_OWN_TEXTS: Readonly<Record<string, string>> = { '로스터가 연결되어 있지 않습니다.': 'roaster.bridge.notConnected' };

export function bridgeMessageText(message: string, locale: Locale = 'ko'): string {
  const key = BRIDGE_OWN_TEXTS[message];
  return key ? translate(locale, key) : bridgeErrorText(message, locale);
}

export interface PageFacts {
  // location.protocol, e.g. "https:"
  protocol: string;
  userAgent: string;
}

const SAFARI_OR_FIREFOX = /Safari|Firefox|FxiOS/;
const ALLOWED_BROWSERS = /Chrome|Chromium|CriOS|Edg(?:e|A|iOS)?\/|OPR\/|Opera/;

// Safari and Firefox refuse ws://localhost from an https page; Chrome-family browsers (whose user-agent also
// says Safari) allow it.
export function isLocalBridgeBlockedBrowser(facts: PageFacts): boolean {
  if (facts.protocol !== 'https:') return false;
  return SAFARI_OR_FIREFOX.test(facts.userAgent) && !ALLOWED_BROWSERS.test(facts.userAgent);
}
