import { useState, type FormEvent } from 'react';
import { requestAccountDeletion } from '../../frame/account-data';
import { createClient } from '../../frame/cloud';
import { Dialog } from '../../frame/Dialog';
import { Field } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';

export function DeleteAccountDialog({ onClose }: { onClose: () => void }) {
  const t = useT();
  const key = (name: string, values?: Record<string, string>) => t(`mypage.deleteAccountModal.${name}`, values);
  const [typed, setTyped] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (typed !== key('confirmKeyword')) return setError(key('alert.confirmRequired'));
    setBusy(true);
    setError(null);
    const { authedFetch } = await import('../../frame/desktop');
    const answer = await requestAccountDeletion(authedFetch);
    if (!answer.ok) {
      setBusy(false);
      return setError(answer.message ?? (answer.timedOut ? key('alert.timeout') : key('alert.error')));
    }
    // The account is gone on the server; only this device's copy of the session is left to drop.
    await createClient().auth.signOut({ scope: 'local' }).catch(() => undefined);
    window.location.assign('/?deleted=true');
  };

  return (
    <Dialog title={key('title')} danger onCancel={onClose}>
      <form onSubmit={submit} className="stack-form">
        <p>{key('description')}</p>
        <Field label={key('confirmPrompt', { keyword: key('confirmKeyword') })}>
          <input name="confirmKeyword" autoComplete="off" value={typed} onChange={(e) => setTyped(e.target.value)} />
        </Field>
        {error && <p className="form-error" role="alert">{error}</p>}
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onClose}>
            {key('cancel')}
          </button>
          <button type="submit" className="button button--danger" disabled={busy}>
            {busy ? key('deleting') : key('confirm')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
