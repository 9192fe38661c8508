// The human-check widget of the account forms, present only when the build has a site key.
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { TURNSTILE_SITE_KEY } from './config';
import { createHumanCheck, submitBlocked, type HumanCheck, type TurnstileApi } from './human-check';
import { useT } from './i18n';

const SCRIPT_ID = 'cl-turnstile';

function loadTurnstileScript() {
  if (document.getElementById(SCRIPT_ID)) return;
  const script = document.createElement('script');
  script.id = SCRIPT_ID;
  script.src = 'https://challenges.cloudflare.com/turnstile/v0/api.js?render=explicit';
  script.async = true;
  document.head.appendChild(script);
}

function browserHumanCheck(): HumanCheck {
  return createHumanCheck({
    siteKey: TURNSTILE_SITE_KEY,
    loadScript: loadTurnstileScript,
    api: () => (window as { turnstile?: TurnstileApi }).turnstile,
    setTimeout: (run, ms) => window.setTimeout(run, ms),
    clearTimeout: (handle) => window.clearTimeout(handle as number),
  });
}

export function useHumanCheck() {
  const [check] = useState(browserHumanCheck);
  const state = useSyncExternalStore(check.subscribe, check.getSnapshot);
  return { check, state, token: state.token, blocked: submitBlocked(state) };
}

export function HumanCheckWidget({ check }: { check: HumanCheck }) {
  const t = useT();
  const box = useRef<HTMLDivElement>(null);
  const state = useSyncExternalStore(check.subscribe, check.getSnapshot);
  useEffect(() => {
    if (!box.current) return;
    check.mount(box.current);
    return () => check.unmount();
  }, [check]);
  if (!state.required) return null;
  return (
    <div className="human-check">
      <div ref={box} />
      {state.unavailable && (
        <p className="form-hint" role="status">
          {t('auth.captchaUnavailable')}{' '}
          <button type="button" className="button button--text" onClick={() => check.retry()}>
            {t('auth.captchaRetry')}
          </button>
        </p>
      )}
    </div>
  );
}
