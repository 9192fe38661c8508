import { useState, type FormEvent } from 'react';
import type { User } from '@supabase/supabase-js';
import { passwordChangeProblem } from '../../frame/account-rules';
import { changePassword } from '../../frame/accounts';
import { createClient } from '../../frame/cloud';
import { Field } from '../../frame/FormParts';
import { HumanCheckWidget, useHumanCheck } from '../../frame/HumanCheck';
import { useT } from '../../frame/i18n';
import { Status, type StatusMessage } from './Status';

const EMPTY = { current: '', next: '', confirm: '' };

export function PasswordSection({ user }: { user: User }) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const [fields, setFields] = useState(EMPTY);
  const [status, setStatus] = useState<StatusMessage | null>(null);
  const [busy, setBusy] = useState(false);
  const human = useHumanCheck();
  const set = (field: keyof typeof EMPTY) => (e: { target: { value: string } }) => setFields({ ...fields, [field]: e.target.value });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = passwordChangeProblem({ ...fields, email: user.email });
    if (problem) return setStatus({ kind: 'error', text: t(problem) });
    setBusy(true);
    const failure = await changePassword(createClient(), user.email!, fields.current, fields.next, human.token);
    setBusy(false);
    if (failure) {
      human.check.reset();
      return setStatus({ kind: 'error', text: t(failure) });
    }
    setFields(EMPTY);
    setOpen(false);
    setStatus({ kind: 'success', text: t('mypage.accountSettings.password.success') });
  };

  const key = (name: string) => t(`mypage.accountSettings.password.${name}`);
  return (
    <section className="card" aria-labelledby="password-title">
      <h2 id="password-title">{key('title')}</h2>
      {!open && (
        <button type="button" className="button button--secondary" onClick={() => { setOpen(true); setStatus(null); }}>
          {key('open')}
        </button>
      )}
      {open && (
        <form onSubmit={submit} className="stack-form">
          <Field label={key('current')}>
            <input type="password" name="currentPassword" autoComplete="current-password" value={fields.current} onChange={set('current')} />
          </Field>
          <Field label={key('new')} hint={t('auth.passwordMinHint')}>
            <input type="password" name="newPassword" autoComplete="new-password" value={fields.next} onChange={set('next')} />
          </Field>
          <Field label={key('confirm')}>
            <input type="password" name="confirmPassword" autoComplete="new-password" value={fields.confirm} onChange={set('confirm')} />
          </Field>
          <HumanCheckWidget check={human.check} />
          <div className="button-row">
            <button type="button" className="button button--secondary" onClick={() => setOpen(false)}>
              {key('cancel')}
            </button>
            <button type="submit" className="button" disabled={busy || human.blocked}>
              {human.blocked ? t('auth.captchaChecking') : busy ? t('common.saving') : key('submit')}
            </button>
          </div>
        </form>
      )}
      <Status message={status} />
    </section>
  );
}
