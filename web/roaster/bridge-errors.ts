// What the page tells a user when the bridge reports a roaster network error, and which browsers cannot reach
// a local bridge at all.

const NETWORK_ERROR_TEXTS: ReadonlyArray<[code: string, text: (suffix: string) => string]> = [
  ['EHOSTUNREACH', (s) => `로스터에 연결할 수 없습니다${s} — 네트워크에서 로스터를 찾지 못했어요. 전원·IP·같은 공유기 여부를 확인하세요.`],
  ['ECONNREFUSED', (s) => `로스터가 연결을 거부했습니다${s} — 통신 포트가 닫혀 있어요. 로스터의 통신 설정을 확인하세요.`],
  ['ETIMEDOUT', (s) => `로스터 연결 시간 초과${s} — 응답이 없어요. IP·네트워크 상태를 확인하세요.`],
  ['ENETUNREACH', (s) => `네트워크에 연결할 수 없습니다${s} — 이 기기의 네트워크 연결을 확인하세요.`],
  ['ECONNRESET', (s) => `로스터와의 연결이 끊어졌습니다${s} — 잠시 후 다시 시도해주세요.`],
];

const IPV4_WITH_PORT = /(?:^|[^\d.])((?:\d{1,3}\.){3}\d{1,3}:\d{1,5})(?!\d)/;

export function bridgeErrorText(message: string): string {
  const known = NETWORK_ERROR_TEXTS.find(([code]) => message.includes(code));
  if (!known) return message;
  const address = IPV4_WITH_PORT.exec(message)?.[1];
  return known[1](address ? ` (${address})` : '');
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
