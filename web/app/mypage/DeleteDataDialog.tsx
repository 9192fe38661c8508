import { useState, type FormEvent } from 'react';
import { deleteUserData, type DeleteScope } from '../../frame/account-data';
import { createClient } from '../../frame/cloud';
import { Dialog } from '../../frame/Dialog';
import { Field } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';
import { useToast } from '../../frame/toasts';

const SCOPES: DeleteScope[] = ['logs', 'beans', 'all'];

export function DeleteDataDialog({ userId, onClose }: { userId: string; onClose: () => void }) {
  const t = useT();
  const { showSuccess } = useToast();
  const key = (name: string, values?: Record<string, string>) => t(`mypage.deleteDataModal.${name}`, values);
  const [scope, setScope] = useState<DeleteScope>('logs');
  const [typed, setTyped] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (typed !== key('confirmKeyword')) return setError(key('alert.confirmRequired'));
    setBusy(true);
    setError(null);
    const failure = await deleteUserData(createClient(), userId, scope);
    setBusy(false);
    if (failure) return setError(t(failure));
    showSuccess(key('alert.success'));
    onClose();
  };

  return (
    <Dialog title={key('title')} danger onCancel={onClose}>
      <form onSubmit={submit} className="stack-form">
        <p>{key('description')}</p>
        <fieldset className="choices">
          <legend>{key('scopeLabel')}</legend>
          {SCOPES.map((choice) => (
            <label key={choice} className="choice">
              <input type="radio" name="scope" value={choice} checked={scope === choice} onChange={() => setScope(choice)} />
              {key(`scope.${choice}`)}
            </label>
          ))}
        </fieldset>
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
