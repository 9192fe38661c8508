// Runs the keep-me-logged-in check once per page load, before the screen under it asks who is signed in, and
// keeps the heartbeat going while a guarded page lives.
import { useEffect, useState, type ReactNode } from 'react';
import { createClient } from './cloud';
import { useT } from './i18n';
import { sessionMustEnd, startHeartbeat } from './session-guard';
import { Spinner } from './Spinner';
import { guardedLocalStorage } from './storage';

let checkedThisPage = false;

// Answers whether the page is reloading.
async function endStaleSession(): Promise<boolean> {
  const client = createClient();
  const { data } = await client.auth.getSession();
  if (!data.session) return false;
  await client.auth.signOut({ scope: 'local' });
  window.location.reload();
  return true;
}

function onLeave(beat: () => void): () => void {
  const onHidden = () => {
    if (document.visibilityState === 'hidden') beat();
  };
  document.addEventListener('visibilitychange', onHidden);
  window.addEventListener('pagehide', beat);
  window.addEventListener('beforeunload', beat);
  return () => {
    document.removeEventListener('visibilitychange', onHidden);
    window.removeEventListener('pagehide', beat);
    window.removeEventListener('beforeunload', beat);
  };
}

export function SessionGuard({ active, children }: { active: boolean; children: ReactNode }) {
  const t = useT();
  const [ending, setEnding] = useState(() => {
    if (!active || checkedThisPage) return false;
    checkedThisPage = true;
    return sessionMustEnd(guardedLocalStorage, Date.now());
  });

  useEffect(() => {
    if (!ending) return;
    void endStaleSession()
      .catch(() => false)
      .then((reloading) => !reloading && setEnding(false));
  }, [ending]);

  useEffect(() => {
    if (!active) return;
    return startHeartbeat({
      storage: guardedLocalStorage,
      now: Date.now,
      setInterval: (run, ms) => window.setInterval(run, ms),
      clearInterval: (handle) => window.clearInterval(handle as number),
      onLeave,
    });
  }, [active]);

  return ending ? <Spinner label={t('common.loading')} /> : <>{children}</>;
}
