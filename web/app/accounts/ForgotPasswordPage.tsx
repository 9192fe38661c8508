// Forgot-password screen (/forgot-password): asks for the reset mail, then shows where it went.
import { useState, type FormEvent } from 'react';
import { sendPasswordReset } from '../../frame/accounts';
import { createClient } from '../../frame/cloud';
import { WEB_URL } from '../../frame/config';
import { Field } from '../../frame/FormParts';
import { HumanCheckWidget, useHumanCheck } from '../../frame/HumanCheck';
import { LocaleLink, useT } from '../../frame/i18n';

export function ForgotPasswordPage() {
  const t = useT();
  const [email, setEmail] = useState('');
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const human = useHumanCheck();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    const failure = await sendPasswordReset(createClient(), email, `${WEB_URL}/auth/reset-password`, human.token);
    setBusy(false);
    if (failure) {
      setError(t(failure));
      human.check.reset();
      return;
    }
    setSentTo(email.trim());
  };

  if (sentTo !== null) {
    return (
      <main className="auth-page">
        <div className="auth-card" role="status">
          <h1>{t('authPages.forgotPassword.sentTitle')}</h1>
          <p>{t('authPages.forgotPassword.sentDescription', { email: sentTo })}</p>
          <p className="field__hint">{t('authPages.forgotPassword.spamHint')}</p>
          <button type="button" className="button button--secondary button--wide" onClick={() => setSentTo(null)}>
            {t('authPages.forgotPassword.retryDifferent')}
          </button>
          <p className="auth-card__links">
            <LocaleLink to="/login">{t('authPages.forgotPassword.backToLogin')}</LocaleLink>
          </p>
        </div>
      </main>
    );
  }
  return (
    <main className="auth-page">
      <form className="auth-card" onSubmit={submit} aria-labelledby="forgot-title">
        <h1 id="forgot-title">{t('authPages.forgotPassword.title')}</h1>
        <p className="auth-card__subtitle">{t('authPages.forgotPassword.description')}</p>
        <Field label={t('auth.email')}>
          <input type="email" name="email" autoComplete="email" required value={email} placeholder={t('auth.emailPlaceholder')}
            onChange={(e) => setEmail(e.target.value)} />
        </Field>
        <HumanCheckWidget check={human.check} />
        {error && <p className="form-error" role="alert">{error}</p>}
        <button type="submit" className="button button--wide" disabled={busy || human.blocked}>
          {human.blocked ? t('auth.captchaChecking') : busy ? t('authPages.forgotPassword.sending') : t('authPages.forgotPassword.submit')}
        </button>
        <p className="auth-card__links">
          <LocaleLink to="/login">{t('authPages.forgotPassword.backToLogin')}</LocaleLink>
        </p>
      </form>
    </main>
  );
}
