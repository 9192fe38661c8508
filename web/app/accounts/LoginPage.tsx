// Sign-in screen (/login).
import { useEffect, useState, type FormEvent } from 'react';
import { useSearchParams } from 'react-router';
import { signIn } from '../../frame/accounts';
import { afterSignInPath } from '../../frame/auth-paths';
import { createClient } from '../../frame/cloud';
import { HumanCheckWidget, useHumanCheck } from '../../frame/HumanCheck';
import { LocaleLink, useLocaleNavigate, useT } from '../../frame/i18n';
import { OBSOLETE_PASSWORD_KEY, REMEMBER_LOGIN_KEY, rememberSignIn, SAVED_EMAIL_KEY } from '../../frame/session-guard';
import { guardedLocalStorage, readLocal, removeLocal } from '../../frame/storage';
import { Field, Switch } from '../../frame/FormParts';

export function LoginPage() {
  const t = useT();
  const navigate = useLocaleNavigate();
  const [params] = useSearchParams();
  const next = afterSignInPath(params.get('next'));
  const [checking, setChecking] = useState(true);
  const [email, setEmail] = useState(() => readLocal(SAVED_EMAIL_KEY) ?? '');
  const [password, setPassword] = useState('');
  const [rememberEmail, setRememberEmail] = useState(() => readLocal(SAVED_EMAIL_KEY) !== null);
  const [keepLoggedIn, setKeepLoggedIn] = useState(() => readLocal(REMEMBER_LOGIN_KEY) !== 'false');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const human = useHumanCheck();

  useEffect(() => {
    removeLocal(OBSOLETE_PASSWORD_KEY);
    let live = true;
    void createClient()
      .auth.getSession()
      .then(({ data }) => {
        if (!live) return;
        if (data.session) navigate(next, { replace: true });
        else setChecking(false);
      });
    return () => {
      live = false;
    };
    // Only on opening: a session that appears later comes from this form, which navigates itself.
  }, []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    const problem = await signIn(createClient(), email, password, human.token);
    setBusy(false);
    if (problem) {
      setError(t(problem));
      human.check.reset();
      return;
    }
    rememberSignIn(guardedLocalStorage, { email: email.trim(), rememberEmail, keepLoggedIn }, Date.now());
    navigate(next);
  };

  if (checking) {
    return (
      <main className="auth-page">
        <div className="logo-pulse" role="status" aria-label={t('common.loading')}>
          Crema Log
        </div>
      </main>
    );
  }
  return (
    <main className="auth-page">
      <form className="auth-card" onSubmit={submit} aria-labelledby="login-title">
        <h1 id="login-title">{t('auth.loginTitle')}</h1>
        <p className="auth-card__subtitle">{t('auth.loginSubtitle')}</p>
        <Field label={t('auth.email')}>
          <input type="email" name="email" autoComplete="email" required value={email} placeholder={t('auth.emailPlaceholder')}
            onChange={(e) => setEmail(e.target.value)} />
        </Field>
        <Field label={t('auth.password')}>
          <input type="password" name="password" autoComplete="current-password" required value={password}
            onChange={(e) => setPassword(e.target.value)} />
        </Field>
        <div className="auth-card__switches">
          <Switch name="rememberEmail" label={t('auth.rememberEmail')} checked={rememberEmail} onChange={setRememberEmail} />
          <Switch name="rememberLogin" label={t('auth.rememberLogin')} checked={keepLoggedIn} onChange={setKeepLoggedIn} />
        </div>
        <HumanCheckWidget check={human.check} />
        {error && <p className="form-error" role="alert">{error}</p>}
        <button type="submit" className="button button--wide" disabled={busy || human.blocked}>
          {human.blocked ? t('auth.captchaChecking') : busy ? t('auth.loggingIn') : t('auth.loginButton')}
        </button>
        <p className="auth-card__links">
          <LocaleLink to="/forgot-password">{t('auth.forgotPassword')}</LocaleLink>
        </p>
        <p className="auth-card__links">
          {t('auth.noAccount')}{' '}
          <LocaleLink to={params.get('next') ? `/signup?next=${encodeURIComponent(params.get('next')!)}` : '/signup'}>
            {t('auth.signupLink')}
          </LocaleLink>
        </p>
      </form>
    </main>
  );
}
