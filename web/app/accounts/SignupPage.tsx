// Sign-up screen (/signup).
import { useEffect, useState, type FormEvent } from 'react';
import { useSearchParams } from 'react-router';
import { signUpProblem } from '../../frame/account-rules';
import { signUp } from '../../frame/accounts';
import { trackFunnelEvent } from '../../frame/analytics';
import { afterSignInPath } from '../../frame/auth-paths';
import { createClient } from '../../frame/cloud';
import { Field } from '../../frame/FormParts';
import { HumanCheckWidget, useHumanCheck } from '../../frame/HumanCheck';
import { LocaleLink, RichText, useLocaleNavigate, useT } from '../../frame/i18n';

const REDIRECT_AFTER_MS = 2000;

export function SignupPage() {
  const t = useT();
  const navigate = useLocaleNavigate();
  const [params] = useSearchParams();
  const next = afterSignInPath(params.get('next'));
  const [form, setForm] = useState({ name: '', nickname: '', email: '', password: '', passwordConfirm: '' });
  const [consent, setConsent] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const human = useHumanCheck();
  const set = (field: keyof typeof form) => (e: { target: { value: string } }) => setForm({ ...form, [field]: e.target.value });

  useEffect(() => {
    if (!done) return;
    const timer = window.setTimeout(() => navigate(next), REDIRECT_AFTER_MS);
    return () => window.clearTimeout(timer);
  }, [done, navigate, next]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = signUpProblem({ consent, password: form.password, passwordConfirm: form.passwordConfirm });
    if (problem) return setError(t(problem));
    setBusy(true);
    setError(null);
    const failure = await signUp(createClient(), form, human.token);
    setBusy(false);
    if (failure) {
      setError(t(failure));
      human.check.reset();
      return;
    }
    void trackFunnelEvent('signup_completed');
    setDone(true);
  };

  if (done) {
    return (
      <main className="auth-page">
        <div className="auth-card auth-card--done" role="status">
          <h1>{t('auth.signupSuccess')}</h1>
          <p>{t('auth.redirecting')}</p>
        </div>
      </main>
    );
  }
  const mismatch = form.passwordConfirm !== '' && form.passwordConfirm !== form.password;
  return (
    <main className="auth-page">
      <form className="auth-card" onSubmit={submit} aria-labelledby="signup-title" noValidate>
        <h1 id="signup-title">{t('auth.signupTitle')}</h1>
        <p className="auth-card__subtitle">{t('auth.signupSubtitle')}</p>
        <Field label={t('auth.name')}>
          <input name="name" autoComplete="name" required value={form.name} placeholder={t('authPages.namePlaceholder')}
            onChange={set('name')} />
        </Field>
        <Field label={t('auth.nickname')}>
          <input name="nickname" autoComplete="nickname" value={form.nickname} placeholder={t('auth.nicknamePlaceholder')}
            onChange={set('nickname')} />
        </Field>
        <Field label={t('auth.email')}>
          <input type="email" name="email" autoComplete="email" required value={form.email} placeholder={t('auth.emailPlaceholder')}
            onChange={set('email')} />
        </Field>
        <Field label={t('auth.password')} hint={t('auth.passwordMinHint')}>
          <input type="password" name="password" autoComplete="new-password" required value={form.password}
            onChange={set('password')} />
        </Field>
        <Field label={t('auth.passwordConfirm')} hint={mismatch ? <span className="form-error">{t('auth.passwordMismatch')}</span> : undefined}>
          <input type="password" name="passwordConfirm" autoComplete="new-password" required value={form.passwordConfirm}
            onChange={set('passwordConfirm')} />
        </Field>
        <label className="checkbox">
          <input type="checkbox" name="consent" checked={consent} onChange={(e) => setConsent(e.target.checked)} />
          <span>
            <RichText
              text={t('auth.consentLabel')}
              tags={{
                terms: (text) => <LocaleLink to="/terms" target="_blank">{text}</LocaleLink>,
                privacy: (text) => <LocaleLink to="/privacy" target="_blank">{text}</LocaleLink>,
              }}
            />
          </span>
        </label>
        <HumanCheckWidget check={human.check} />
        {error && <p className="form-error" role="alert">{error}</p>}
        <button type="submit" className="button button--wide" disabled={busy || human.blocked}>
          {human.blocked ? t('auth.captchaChecking') : busy ? t('auth.signingUp') : t('auth.signupButton')}
        </button>
        <p className="auth-card__links">
          {t('auth.haveAccount')} <LocaleLink to="/login">{t('auth.loginLink')}</LocaleLink>
        </p>
      </form>
    </main>
  );
}
