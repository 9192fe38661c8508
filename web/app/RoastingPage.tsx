// The roasting dashboard's route. The dashboard itself comes later; until then the page shows whose it is.
import { displayNickname } from '../frame/account-data';
import { useT } from '../frame/i18n';
import { useSignedIn } from '../frame/SignedInFrame';

export function RoastingPage() {
  const t = useT();
  const { state, user } = useSignedIn();
  return (
    <main className="page">
      <h1>{t('roasting.title')}</h1>
      <p data-testid="signed-in-as">{t('roasting.signedInAs', { name: displayNickname(user) || user.email || '' })}</p>
      {state === 'offline' && <p className="notice" role="status">{t('roasting.offline')}</p>}
      <p className="muted">{t('roasting.comingSoon')}</p>
    </main>
  );
}
