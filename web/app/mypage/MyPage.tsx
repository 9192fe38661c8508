// Account page (/mypage): profile and nickname, password, notification settings, data backup, tutorial replay,
// sign-out, and deleting data or the whole account.
import { useState } from 'react';
import { createClient } from '../../frame/cloud';
import { useLocaleNavigate, useT } from '../../frame/i18n';
import { useSignedIn } from '../../frame/SignedInFrame';
import { removeLocal } from '../../frame/storage';
import { useToast } from '../../frame/toasts';
import { ONBOARDING_KEY } from '../../frame/tour';
import { BackupSection } from './BackupSection';
import { DeleteAccountDialog } from './DeleteAccountDialog';
import { DeleteDataDialog } from './DeleteDataDialog';
import { NotificationSection } from './NotificationSection';
import { PasswordSection } from './PasswordSection';
import { ProfileSection } from './ProfileSection';

export function MyPage() {
  const t = useT();
  const navigate = useLocaleNavigate();
  const { showError } = useToast();
  const { user } = useSignedIn();
  const [dialog, setDialog] = useState<'data' | 'account' | null>(null);

  const signOut = async () => {
    const { error } = await createClient().auth.signOut({ scope: 'local' });
    if (error) showError(t('mypage.accountSettings.logoutFailed'));
    else navigate('/');
  };
  const replayTutorial = () => {
    removeLocal(ONBOARDING_KEY);
    navigate('/roasting');
  };

  return (
    <main className="page page--narrow">
      <h1>{t('mypage.title')}</h1>
      <ProfileSection user={user} />
      <PasswordSection user={user} />
      <NotificationSection userId={user.id} />
      <BackupSection user={user} />
      <section className="card" aria-labelledby="tutorial-title">
        <h2 id="tutorial-title">{t('mypage.tutorial.title')}</h2>
        <p className="muted">{t('mypage.tutorial.description')}</p>
        <button type="button" className="button button--secondary" onClick={replayTutorial}>
          {t('mypage.tutorial.replay')}
        </button>
      </section>
      <section className="card" aria-labelledby="account-title">
        <h2 id="account-title">{t('mypage.accountSettings.title')}</h2>
        <button type="button" className="button button--secondary" onClick={signOut}>
          {t('mypage.accountSettings.logout')}
        </button>
      </section>
      <section className="card card--danger" aria-labelledby="danger-title">
        <h2 id="danger-title">{t('mypage.dangerZone.title')}</h2>
        <div className="button-row">
          <button type="button" className="button button--danger-outline" onClick={() => setDialog('data')}>
            {t('mypage.dangerZone.deleteData')}
          </button>
          <button type="button" className="button button--danger-outline" onClick={() => setDialog('account')}>
            {t('mypage.dangerZone.deleteAccount')}
          </button>
        </div>
      </section>
      {dialog === 'data' && <DeleteDataDialog userId={user.id} onClose={() => setDialog(null)} />}
      {dialog === 'account' && <DeleteAccountDialog onClose={() => setDialog(null)} />}
    </main>
  );
}
