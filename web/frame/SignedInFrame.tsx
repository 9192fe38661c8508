// The frame of every signed-in screen: the signed-in test first (signed-out users go to sign-in with the way
// back), then the navigation bar over the screen. What else runs once a user is found (the low-stock check) is
// the application's to pass in; the frame knows no feature.
import type { User } from '@supabase/supabase-js';
import { createContext, useContext, useEffect, useState } from 'react';
import { Outlet, useLocation, useNavigate } from 'react-router';
import { bounceIfSignedOut } from './bounce';
import type { UserCheck } from './cloud';
import { useT } from './i18n';
import { NavBar } from './NavBar';
import { Spinner } from './Spinner';

type SignedIn = Exclude<UserCheck, { state: 'signed-out' }>;

const SignedInContext = createContext<SignedIn | null>(null);

export function useSignedIn(): SignedIn {
  const found = useContext(SignedInContext);
  if (!found) throw new Error('useSignedIn outside SignedInFrame');
  return found;
}

export function SignedInFrame({ onSignedIn }: { onSignedIn?: (user: User) => void }) {
  const t = useT();
  const navigate = useNavigate();
  const { pathname, search } = useLocation();
  const [check, setCheck] = useState<UserCheck | null>(null);

  useEffect(() => {
    let live = true;
    void bounceIfSignedOut(`${pathname}${search}`, (to) => navigate(to, { replace: true })).then((found) => {
      if (live) setCheck(found);
      if (found.state === 'authenticated') onSignedIn?.(found.user);
    });
    return () => {
      live = false;
    };
    // Checked once when the signed-in area opens; moving between its screens keeps the frame.
  }, []);

  if (!check || check.state === 'signed-out') return <Spinner label={t('authPages.signedIn.checking')} />;
  return (
    <SignedInContext.Provider value={check}>
      <NavBar />
      <Outlet />
    </SignedInContext.Provider>
  );
}
