import { describe, expect, it } from 'vitest';

import { bridgeErrorText, bridgeMessageText, isLocalBridgeBlockedBrowser } from './bridge-errors';

describe('bridgeErrorText', () => {
  it.each([
    ['connect ECONNREFUSED 192.168.0.20:502', '로스터가 연결을 거부했습니다 (192.168.0.20:502) — 통신 포트가 닫혀 있어요. 로스터의 통신 설정을 확인하세요.'],
    ['connect EHOSTUNREACH 172.30.30.42:102', '로스터에 연결할 수 없습니다 (172.30.30.42:102) — 네트워크에서 로스터를 찾지 못했어요. 전원·IP·같은 공유기 여부를 확인하세요.'],
    ['read ETIMEDOUT 127.0.0.1:5020', '로스터 연결 시간 초과 (127.0.0.1:5020) — 응답이 없어요. IP·네트워크 상태를 확인하세요.'],
    ['connect ENETUNREACH 10.1.2.3:502', '네트워크에 연결할 수 없습니다 (10.1.2.3:502) — 이 기기의 네트워크 연결을 확인하세요.'],
    ['read ECONNRESET 192.168.0.2:3000', '로스터와의 연결이 끊어졌습니다 (192.168.0.2:3000) — 잠시 후 다시 시도해주세요.'],
    // No address with a port in the message: no suffix.
    ['ECONNREFUSED', '로스터가 연결을 거부했습니다 — 통신 포트가 닫혀 있어요. 로스터의 통신 설정을 확인하세요.'],
    ['connect ETIMEDOUT 192.168.0.2', '로스터 연결 시간 초과 — 응답이 없어요. IP·네트워크 상태를 확인하세요.'],
    // The first address with a port counts.
    ['ECONNRESET from 10.0.0.1:1 via 10.0.0.2:2', '로스터와의 연결이 끊어졌습니다 (10.0.0.1:1) — 잠시 후 다시 시도해주세요.'],
  ])('%s', (message, text) => {
    expect(bridgeErrorText(message)).toBe(text);
  });

  it.each([
    ['connect EHOSTUNREACH 172.30.30.42:102', 'Cannot reach the roaster (172.30.30.42:102) — it was not found on the network. Check its power, IP address and that it is on the same router.'],
    ['connect ECONNREFUSED 192.168.0.20:502', "The roaster refused the connection (192.168.0.20:502) — its communication port is closed. Check the roaster's communication settings."],
    ['ETIMEDOUT', 'Roaster connection timed out — no answer. Check the IP address and the network.'],
    ['connect ENETUNREACH 10.1.2.3:502', "Cannot reach the network (10.1.2.3:502) — check this device's network connection."],
    ['read ECONNRESET 192.168.0.2:3000', 'The connection to the roaster was lost (192.168.0.2:3000) — please try again in a moment.'],
  ])('in English: %s', (message, text) => {
    expect(bridgeErrorText(message, 'en')).toBe(text);
  });

  it("puts the bridge's own Korean answers into the page's language", () => {
    expect(bridgeMessageText('로스터가 연결되어 있지 않습니다.', 'en')).toBe('The roaster is not connected.');
    expect(bridgeMessageText('로스터가 연결되어 있지 않습니다.', 'ko')).toBe('로스터가 연결되어 있지 않습니다.');
    expect(bridgeMessageText('write ECONNRESET 10.0.0.1:502', 'en')).toMatch(/^The connection to the roaster was lost \(10\.0\.0\.1:502\)/);
    expect(bridgeMessageText('roaster reports 40', 'en')).toBe('roaster reports 40');
  });

  it('passes other texts unchanged', () => {
    expect(bridgeErrorText('이 브릿지는 Kaleido 프로토콜을 지원하지 않습니다.')).toBe('이 브릿지는 Kaleido 프로토콜을 지원하지 않습니다.');
    expect(bridgeErrorText('S7: object does not exist')).toBe('S7: object does not exist');
  });
});

describe('isLocalBridgeBlockedBrowser', () => {
  const SAFARI = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Safari/605.1.15';
  const FIREFOX = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14.4; rv:125.0) Gecko/20100101 Firefox/125.0';
  const FIREFOX_IOS = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) FxiOS/125.0 Mobile/15E148 Safari/605.1.15';
  const CHROME = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36';
  const CHROME_IOS = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) CriOS/124.0.6367.88 Mobile/15E148 Safari/604.1';
  const EDGE_IOS = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 EdgiOS/124.2478.50 Mobile/15E148 Safari/605.1.15';
  const EDGE_ANDROID = 'Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Mobile Safari/537.36 EdgA/124.0.2478.64';
  const OPERA = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36 OPR/110.0.0.0';

  it.each([
    ['Safari over https', 'https:', SAFARI, true],
    ['Firefox over https', 'https:', FIREFOX, true],
    ['Firefox on iOS over https', 'https:', FIREFOX_IOS, true],
    ['Safari over http', 'http:', SAFARI, false],
    ['Firefox in the desktop scheme', 'crema:', FIREFOX, false],
    ['Chrome', 'https:', CHROME, false],
    ['Chrome on iOS', 'https:', CHROME_IOS, false],
    ['Edge on iOS', 'https:', EDGE_IOS, false],
    ['Edge on Android', 'https:', EDGE_ANDROID, false],
    ['Opera', 'https:', OPERA, false],
  ])('%s', (_name, protocol, userAgent, blocked) => {
    expect(isLocalBridgeBlockedBrowser({ protocol, userAgent })).toBe(blocked);
  });
});
