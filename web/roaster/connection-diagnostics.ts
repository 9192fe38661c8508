// How connection attempts went, recorded as `diagnostic_events` rows: attempts, successes, classified
// failures with a sanitised detail, silence after connecting, and feature use. Recording never throws and
// never holds up a connection; where the rows go is the injected sink's business.
import type { Clock, KeyValueStore, Timers, TimerHandle } from './effects';
import { errorMessageOf, errorNameOf } from './serial-ports';

export type Browser = 'edge' | 'opera' | 'firefox' | 'chrome' | 'safari' | 'other';
export type OperatingSystem = 'windows' | 'ios' | 'android' | 'macos' | 'linux' | 'other';
export type MacArch = 'apple_silicon' | 'intel' | 'unknown' | 'n/a';

export interface Environment {
  automated: boolean;
  browser: Browser;
  os: OperatingSystem;
  arch: MacArch;
  webSerial: boolean;
  isMobile: boolean;
  isDesktopApp: boolean;
}

// Raw facts the page can observe; readEnvironment turns them into the record.
export interface EnvironmentFacts {
  userAgent: string;
  webdriver: boolean;
  // The graphics renderer's name (WebGL), when the page could read it.
  renderer: string | null;
  webSerial: boolean;
  isDesktopApp: boolean;
}

export type ConnectPath = 'desktop_app' | 'web_serial' | 'phidget' | 'bridge';
export type ConnectFailure =
  | 'user_cancelled'
  | 'permission_denied'
  | 'port_busy'
  | 'no_port'
  | 'unsupported_browser'
  | 'timeout'
  | 'bridge_unreachable'
  | 'unknown'
  | 'no_data';

export interface ConnectContext {
  path: ConnectPath;
  brand?: string;
  model?: string;
}

export type ConnectOutcome = { ok: true } | { ok: false; reason: ConnectFailure };

export interface DiagnosticRow {
  event: string;
  params: Record<string, unknown>;
  session_id: string;
  user_agent: string | null;
}

const BROWSERS: ReadonlyArray<[Browser, RegExp]> = [
  ['edge', /Edg(e|A|iOS)?\//],
  ['opera', /OPR\/|Opera/],
  ['firefox', /Firefox|FxiOS/],
  ['chrome', /Chrome|CriOS|Chromium/],
  ['safari', /Safari/],
];

const SYSTEMS: ReadonlyArray<[OperatingSystem, RegExp]> = [
  ['windows', /Windows/],
  ['ios', /iPhone|iPad|iPod/],
  ['android', /Android/],
  ['macos', /Mac OS X|Macintosh/],
  ['linux', /Linux|X11/],
];

const firstMatch = <T extends string>(table: ReadonlyArray<[T, RegExp]>, text: string): T | 'other' =>
  table.find(([, pattern]) => pattern.test(text))?.[0] ?? 'other';

function macArch(renderer: string | null): MacArch {
  if (renderer && /apple m\d/i.test(renderer)) return 'apple_silicon';
  if (renderer && /intel|radeon|amd/i.test(renderer)) return 'intel';
  return 'unknown';
}

export function readEnvironment(facts: EnvironmentFacts): Environment {
  const os = firstMatch(SYSTEMS, facts.userAgent);
  return {
    automated: facts.webdriver,
    browser: firstMatch(BROWSERS, facts.userAgent),
    os,
    arch: os === 'macos' ? macArch(facts.renderer) : 'n/a',
    webSerial: facts.webSerial,
    isMobile: /Android|iPhone|iPad|iPod|Mobile/i.test(facts.userAgent),
    isDesktopApp: facts.isDesktopApp,
  };
}

export function decideConnectPath(env: Environment): 'web' | 'mobile' | 'intel_mac' | 'no_serial' {
  if (env.isDesktopApp) return 'web';
  if (env.isMobile) return 'mobile';
  if (env.webSerial) return env.os === 'macos' && env.arch === 'intel' ? 'intel_mac' : 'web';
  return 'no_serial';
}

const FAILURE_CLASSES: ReadonlyArray<[ConnectFailure, RegExp]> = [
  ['user_cancelled', /notfounderror|no port selected|사용자가 취소|cancell?ed|aborted/],
  ['permission_denied', /securityerror|notallowederror|permission|권한/],
  ['port_busy', /already open|invalidstateerror|in use|busy|access is denied|사용 중/],
  ['no_port', /no device|no ports|networkerror|failed to open/],
  ['unsupported_browser', /not supported|undefined is not an object.*serial|navigator\.serial/],
  ['timeout', /timeout|timed out/],
  ['bridge_unreachable', /websocket|econnrefused|bridge|fetch failed/],
];

export function classifyConnectError(error: unknown): ConnectFailure {
  const text = `${errorNameOf(error)} ${errorMessageOf(error)}`.toLowerCase();
  return FAILURE_CLASSES.find(([, pattern]) => pattern.test(text))?.[0] ?? 'unknown';
}

// What a failure may tell the diagnostics table: no user names, device serials or long identifiers.
export function sanitizeErrorDetail(error: unknown): string | null {
  const text = errorMessageOf(error)
    .trim()
    .replace(/(\/Users\/|\/home\/)[^/\s]+/g, '$1***')
    .replace(/([A-Za-z]:\\Users\\)[^\\]+/gi, '$1***')
    .replace(/(\/dev\/(?:tty|cu)\.)[^\s'",):]+/g, '$1***')
    .replace(/[0-9a-fA-F]{12,}/g, '***')
    .slice(0, 200);
  return text === '' ? null : text;
}

export const SESSION_ID_KEY = 'analytics_session_id';
export const FEATURE_ONCE_PREFIX = 'cl:feat:';
export const SILENCE_LIMIT_MS = 12000;

export interface DiagnosticsDeps {
  clock: Clock;
  timers: Timers;
  // null when the browser refuses session storage.
  sessionStore: KeyValueStore | null;
  environment: () => EnvironmentFacts;
  sink: (row: DiagnosticRow) => Promise<unknown> | void;
  random?: () => number;
}

export function createConnectionDiagnostics(deps: DiagnosticsDeps) {
  let attempts = 0;
  let firstAttemptAt: number | null = null;
  let silence: { timer: TimerHandle; armedAt: number } | null = null;
  const random = deps.random ?? Math.random;

  function sessionId(): string {
    const store = deps.sessionStore;
    if (!store) return 'no-storage';
    try {
      const existing = store.getItem(SESSION_ID_KEY);
      if (existing) return existing;
      const id = `${deps.clock.now()}-${random().toString(36).slice(2, 11)}`;
      store.setItem(SESSION_ID_KEY, id);
      return id;
    } catch {
      return 'no-storage';
    }
  }

  function trackDiagnostic(event: string, params: Record<string, unknown> = {}): void {
    try {
      const facts = deps.environment();
      const row: DiagnosticRow = {
        event,
        params: { ...readEnvironment(facts), ...params },
        session_id: sessionId(),
        user_agent: facts.userAgent ? facts.userAgent.slice(0, 400) : null,
      };
      Promise.resolve(deps.sink(row)).catch(() => undefined);
    } catch {
      // Diagnostics are never worth a failure of their own.
    }
  }

  function trackFeature(feature: string, params: Record<string, unknown> = {}): void {
    trackDiagnostic('feature_used', { feature, ...params });
  }

  function trackFeatureOnce(feature: string, params: Record<string, unknown> = {}): void {
    const key = FEATURE_ONCE_PREFIX + feature;
    try {
      if (deps.sessionStore?.getItem(key)) return;
      deps.sessionStore?.setItem(key, '1');
    } catch {
      // Without storage the feature is reported each time rather than never.
    }
    trackFeature(feature, params);
  }

  function disarmSilenceWatch(): void {
    if (silence) deps.timers.clearTimeout(silence.timer);
    silence = null;
  }

  function armSilenceWatch(onSilence: () => void): void {
    disarmSilenceWatch();
    const armedAt = deps.clock.now();
    const timer = deps.timers.setTimeout(() => {
      silence = null;
      trackDiagnostic('connect_attempt_failed', { reason: 'no_data', silentMs: deps.clock.now() - armedAt });
      onSilence();
    }, SILENCE_LIMIT_MS);
    silence = { timer, armedAt };
  }

  function noteDataReceived(bt: number | null | undefined, et: number | null | undefined): void {
    const live = (v: number | null | undefined) => typeof v === 'number' && Number.isFinite(v) && v > 0;
    if (silence && (live(bt) || live(et))) disarmSilenceWatch();
  }

  async function connectWithDiagnostics(
    context: ConnectContext,
    connect: () => Promise<boolean>,
    onSilence?: () => void,
  ): Promise<ConnectOutcome> {
    attempts += 1;
    firstAttemptAt ??= deps.clock.now();
    const attempt = attempts;
    trackDiagnostic('connect_attempt_started', { ...context, attempt });
    const env = readEnvironment(deps.environment());
    if (context.path === 'web_serial' && !env.webSerial && !env.isDesktopApp) {
      trackDiagnostic('connect_attempt_failed', { ...context, attempt, reason: 'unsupported_browser' });
      return { ok: false, reason: 'unsupported_browser' };
    }
    try {
      if (await connect()) {
        if (onSilence) armSilenceWatch(onSilence);
        else disarmSilenceWatch();
        const msToConnect = firstAttemptAt === null ? null : deps.clock.now() - firstAttemptAt;
        trackDiagnostic('connect_succeeded', { ...context, attempt, msToConnect });
        return { ok: true };
      }
      trackDiagnostic('connect_attempt_failed', { ...context, attempt, reason: 'unknown' });
      return { ok: false, reason: 'unknown' };
    } catch (error) {
      const reason = classifyConnectError(error);
      trackDiagnostic('connect_attempt_failed', { ...context, attempt, reason, detail: sanitizeErrorDetail(error) });
      return { ok: false, reason };
    }
  }

  return {
    connectWithDiagnostics,
    noteDataReceived,
    armSilenceWatch,
    disarmSilenceWatch,
    connectAttemptCount: () => attempts,
    resetConnectAttempts() {
      attempts = 0;
      firstAttemptAt = null;
    },
    readEnvironment: () => readEnvironment(deps.environment()),
    trackDiagnostic,
    trackFeature,
    trackFeatureOnce,
    sessionId,
  };
}

export type ConnectionDiagnostics = ReturnType<typeof createConnectionDiagnostics>;
