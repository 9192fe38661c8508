// Covers every page but sign-in with the maintenance notice while the window runs; administrators pass.
import { useEffect, useState, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { createClient } from './cloud';
import { useT } from './i18n';
import { stripLocale } from './locale';
import { useMaintenance } from './maintenance-hooks';
import { MaintenanceScreen } from './MaintenanceScreen';
import { Spinner } from './Spinner';

async function signedInAdmin(): Promise<boolean> {
  const client = createClient();
  const { data } = await client.auth.getSession();
  const userId = data.session?.user.id;
  if (!userId) return false;
  const { data: profile } = await client.from('profiles').select('is_admin').eq('id', userId).maybeSingle();
  return profile?.is_admin === true;
}

export function MaintenanceGate({ children }: { children: ReactNode }) {
  const t = useT();
  const { active, window } = useMaintenance();
  const signInPage = stripLocale(useLocation().pathname).replace(/\/+$/, '') === '/login';
  const covered = active && !signInPage && window !== null;
  const [admin, setAdmin] = useState<boolean | null>(null);

  useEffect(() => {
    if (!covered) return;
    let live = true;
    signedInAdmin()
      .catch(() => false)
      .then((found) => live && setAdmin(found));
    return () => {
      live = false;
    };
  }, [covered]);

  if (!covered || admin === true) return <>{children}</>;
  if (admin === null) return <Spinner label={t('common.loading')} />;
  return <MaintenanceScreen window={window} />;
}
