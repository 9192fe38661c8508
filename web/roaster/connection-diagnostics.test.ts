import { describe, expect, it } from 'vitest';

import {
  classifyConnectError,
  createConnectionDiagnostics,
  decideConnectPath,
  readEnvironment,
  sanitizeErrorDetail,
  type DiagnosticRow,
  type EnvironmentFacts,
} from './connection-diagnostics';
import { MemoryStore } from './testing/fake-roaster';
import { ManualTime } from './testing/manual-time';

const named = (name: string, message: string) => Object.assign(new Error(message), { name });

const CHROME_LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0 Safari/537.36';
const SAFARI_MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15';

describe('error classes', () => {
  it.each([
    [named('NotFoundError', 'No port selected by the user.'), 'user_cancelled'],
    [new Error('사용자가 취소했습니다'), 'user_cancelled'],
    [named('AbortError', 'The operation was aborted.'), 'user_cancelled'],
    [named('SecurityError', 'blocked'), 'permission_denied'],
    [named('NotAllowedError', 'x'), 'permission_denied'],
    [new Error('포트 접근 권한 없음'), 'permission_denied'],
    [named('InvalidStateError', 'Failed to open serial port: The port is already open.'), 'port_busy'],
    [new Error('Failed to open serial port: the port is already open'), 'port_busy'],
    [new Error('시리얼 연결 실패: Access is denied.'), 'port_busy'],
    [named('NetworkError', 'Failed to open serial port.'), 'no_port'],
    [new Error('No device found'), 'no_port'],
    [new TypeError("undefined is not an object (evaluating 'navigator.serial.requestPort')"), 'unsupported_browser'],
    [new Error('Web Serial not supported'), 'unsupported_browser'],
    [new Error('Operation timed out'), 'timeout'],
    [new Error("WebSocket connection to 'ws://localhost:8765/' failed: Connection refused"), 'bridge_unreachable'],
    [new Error('connect ECONNREFUSED 127.0.0.1:8765'), 'bridge_unreachable'],
    [new Error('Something odd'), 'unknown'],
    ['plain text', 'unknown'],
  ])('%s → %s', (error, reason) => {
    expect(classifyConnectError(error)).toBe(reason);
  });
});

describe('sanitised detail', () => {
  it.each([
    ['  /Users/minji/Library/x failed  ', '/Users/***/Library/x failed'],
    ['open /home/minji/.cfg', 'open /home/***/.cfg'],
    ['C:\\Users\\Minji Kim\\AppData', 'C:\\Users\\***\\AppData'],
    ['시리얼 연결 실패: /dev/tty.usbserial-A10KJ2 busy', '시리얼 연결 실패: /dev/tty.*** busy'],
    ['port /dev/cu.usbmodem14101 gone', 'port /dev/cu.*** gone'],
    ['device 0123456789abcdef0 lost', 'device *** lost'],
    ['short 0123456789a', 'short 0123456789a'],
    ['   ', null],
  ])('%j → %j', (message, detail) => {
    expect(sanitizeErrorDetail(new Error(message))).toBe(detail);
  });

  it('cuts to 200 characters', () => {
    expect(sanitizeErrorDetail(new Error('x'.repeat(300)))).toHaveLength(200);
  });
});

describe('environment', () => {
  const facts = (over: Partial<EnvironmentFacts>): EnvironmentFacts => ({
    userAgent: CHROME_LINUX,
    webdriver: false,
    renderer: null,
    webSerial: true,
    isDesktopApp: false,
    ...over,
  });

  it.each([
    [CHROME_LINUX, 'chrome', 'linux'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/140.0 Safari/537.36 Edg/140.0', 'edge', 'windows'],
    ['Mozilla/5.0 (Windows NT 10.0) Chrome/140.0 Safari/537.36 OPR/120.0', 'opera', 'windows'],
    ['Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0', 'firefox', 'linux'],
    [SAFARI_MAC, 'safari', 'macos'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) Version/17.5 Mobile/15E148 Safari/604.1', 'safari', 'ios'],
    ['Mozilla/5.0 (Linux; Android 14; Pixel 8) Chrome/140.0 Mobile Safari/537.36', 'chrome', 'android'],
    ['curl/8.0', 'other', 'other'],
  ])('%s is %s on %s', (userAgent, browser, os) => {
    expect(readEnvironment(facts({ userAgent }))).toMatchObject({ browser, os });
  });

  it.each([
    ['Apple M2 Pro', 'apple_silicon'],
    ['ANGLE (Intel Inc., Intel(R) Iris(TM) Plus Graphics 655)', 'intel'],
    ['AMD Radeon Pro 5500M', 'intel'],
    ['Apple GPU', 'unknown'],
    [null, 'unknown'],
  ])('a Mac with renderer %j is %s', (renderer, arch) => {
    expect(readEnvironment(facts({ userAgent: SAFARI_MAC, renderer })).arch).toBe(arch);
  });

  it('has no architecture outside macOS', () => {
    expect(readEnvironment(facts({ renderer: 'Apple M1' })).arch).toBe('n/a');
  });

  it.each([
    [{ isDesktopApp: true, webSerial: false }, 'web'],
    [{ userAgent: 'Mozilla/5.0 (Linux; Android 14) Chrome/140.0 Mobile Safari/537.36' }, 'mobile'],
    [{ userAgent: SAFARI_MAC, webSerial: true, renderer: 'Intel Iris' }, 'intel_mac'],
    [{ userAgent: SAFARI_MAC, webSerial: true, renderer: 'Apple M3' }, 'web'],
    [{ webSerial: false }, 'no_serial'],
  ])('advises %j to take path %s', (over, path) => {
    expect(decideConnectPath(readEnvironment(facts(over)))).toBe(path);
  });
});

describe('recording connection attempts', () => {
  function setUp(over: Partial<EnvironmentFacts> = {}, store: MemoryStore | null = new MemoryStore()) {
    const time = new ManualTime(1_000_000);
    const rows: DiagnosticRow[] = [];
    const diagnostics = createConnectionDiagnostics({
      clock: time,
      timers: time,
      sessionStore: store,
      environment: () => ({ userAgent: CHROME_LINUX, webdriver: true, renderer: null, webSerial: true, isDesktopApp: false, ...over }),
      sink: (row) => {
        rows.push(row);
      },
      random: () => 0.123456789,
    });
    return { time, rows, diagnostics, store };
  }

  it('records the start and the success with the time since the first attempt', async () => {
    const { time, rows, diagnostics } = setUp();
    const context = { path: 'web_serial' as const, brand: 'Giesen', model: 'W15A' };
    expect(await diagnostics.connectWithDiagnostics(context, async () => false)).toEqual({ ok: false, reason: 'unknown' });
    await time.advance(2500);
    expect(await diagnostics.connectWithDiagnostics(context, async () => true)).toEqual({ ok: true });
    expect(rows.map((r) => [r.event, r.params.attempt, r.params.reason, r.params.msToConnect])).toEqual([
      ['connect_attempt_started', 1, undefined, undefined],
      ['connect_attempt_failed', 1, 'unknown', undefined],
      ['connect_attempt_started', 2, undefined, undefined],
      ['connect_succeeded', 2, undefined, 2500],
    ]);
    expect(rows[0]).toMatchObject({
      params: { path: 'web_serial', brand: 'Giesen', model: 'W15A', browser: 'chrome', os: 'linux', automated: true, arch: 'n/a' },
      user_agent: CHROME_LINUX,
      session_id: '1000000-4fzzzxjyl',
    });
    expect(diagnostics.connectAttemptCount()).toBe(2);
    diagnostics.resetConnectAttempts();
    expect(diagnostics.connectAttemptCount()).toBe(0);
  });

  it('classifies a thrown error and records the sanitised detail', async () => {
    const { rows, diagnostics } = setUp();
    const outcome = await diagnostics.connectWithDiagnostics({ path: 'desktop_app' }, async () => {
      throw named('InvalidStateError', 'Failed to open /dev/tty.usbserial-1410: already open');
    });
    expect(outcome).toEqual({ ok: false, reason: 'port_busy' });
    expect(rows.at(-1)?.params).toMatchObject({ reason: 'port_busy', detail: 'Failed to open /dev/tty.***: already open' });
  });

  it('does not try Web Serial where there is none', async () => {
    const { rows, diagnostics } = setUp({ webSerial: false });
    let tried = false;
    const outcome = await diagnostics.connectWithDiagnostics({ path: 'web_serial' }, async () => (tried = true));
    expect([outcome, tried]).toEqual([{ ok: false, reason: 'unsupported_browser' }, false]);
    expect(rows.map((r) => r.event)).toEqual(['connect_attempt_started', 'connect_attempt_failed']);
  });

  it('reports silence 12 s after connecting unless data arrives', async () => {
    const { time, rows, diagnostics } = setUp();
    let silent = 0;
    await diagnostics.connectWithDiagnostics({ path: 'desktop_app' }, async () => true, () => silent++);
    await time.advance(11_999);
    expect(silent).toBe(0);
    await time.advance(1);
    expect(silent).toBe(1);
    expect(rows.at(-1)?.params).toMatchObject({ reason: 'no_data', silentMs: 12000 });

    await diagnostics.connectWithDiagnostics({ path: 'desktop_app' }, async () => true, () => silent++);
    diagnostics.noteDataReceived(0, NaN);
    await time.advance(5000);
    diagnostics.noteDataReceived(0, 181.5);
    await time.advance(20_000);
    expect(silent).toBe(1);
  });

  it('records a feature once per session when asked to', () => {
    const { rows, diagnostics, store } = setUp();
    diagnostics.trackFeatureOnce('auto_detect', { found: true });
    diagnostics.trackFeatureOnce('auto_detect', { found: false });
    diagnostics.trackFeature('auto_detect');
    expect(rows.map((r) => [r.event, r.params.feature, r.params.found])).toEqual([
      ['feature_used', 'auto_detect', true],
      ['feature_used', 'auto_detect', undefined],
    ]);
    expect(store?.getItem('cl:feat:auto_detect')).toBe('1');
  });

  it('uses "no-storage" as the session without session storage, and survives a failing sink', async () => {
    const time = new ManualTime();
    const rows: DiagnosticRow[] = [];
    const diagnostics = createConnectionDiagnostics({
      clock: time,
      timers: time,
      sessionStore: null,
      environment: () => ({ userAgent: '', webdriver: false, renderer: null, webSerial: false, isDesktopApp: true }),
      sink: async (row) => {
        rows.push(row);
        throw new Error('offline');
      },
    });
    expect(await diagnostics.connectWithDiagnostics({ path: 'desktop_app' }, async () => true)).toEqual({ ok: true });
    expect(rows[0]).toMatchObject({ session_id: 'no-storage', user_agent: null });
  });
});
