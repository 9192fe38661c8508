// Reset-password page (/auth/reset-password), opened from the recovery mail on the web site. It carries its own
// Korean and English texts and asks the web service whether a recovery is really in progress.
import { useEffect, useMemo, useState, type FormEvent } from 'react';
import { Link, useLocation } from 'react-router';
import { resetPasswordProblem } from '../../frame/account-rules';
import { createClient } from '../../frame/cloud';
import { Field } from '../../frame/FormParts';
import { localeFromQuery, localizedPath } from '../../frame/locale';

const TEXTS = {
  ko: {
    checking: '확인 중...',
    expired: '링크가 만료되었습니다',
    expiredHint: '비밀번호 재설정 링크가 만료되었거나 이미 사용되었습니다.',
    requestAgain: '재설정 링크 다시 받기',
    title: '새 비밀번호 설정',
    password: '새 비밀번호',
    confirm: '새 비밀번호 확인',
    hint: '최소 8자 이상',
    submit: '비밀번호 변경',
    saving: '변경 중...',
    tooShort: '비밀번호는 최소 8자 이상이어야 합니다.',
    mismatch: '비밀번호가 일치하지 않습니다.',
    failed: '비밀번호 변경에 실패했습니다. 다시 시도해주세요.',
    error: '비밀번호 변경 중 오류가 발생했습니다. 다시 시도해주세요.',
    done: '비밀번호 변경 완료',
    doneHint: '새 비밀번호로 로그인해주세요.',
    toLogin: '로그인하러 가기',
  },
  en: {
    checking: 'Checking...',
    expired: 'This link has expired',
    expiredHint: 'The password reset link has expired or has already been used.',
    requestAgain: 'Request a new link',
    title: 'Set a new password',
    password: 'New password',
    confirm: 'Confirm new password',
    hint: 'At least 8 characters',
    submit: 'Change password',
    saving: 'Changing...',
    tooShort: 'Password must be at least 8 characters.',
    mismatch: 'Passwords do not match.',
    failed: 'Could not change the password. Please try again.',
    error: 'Something went wrong while changing the password. Please try again.',
    done: 'Password changed',
    doneHint: 'Please log in with your new password.',
    toLogin: 'Go to login',
  },
} as const;

type Step = 'checking' | 'expired' | 'form' | 'done';

async function askRecoveryFlag(): Promise<boolean> {
  // The client first takes the session out of the link's fragment; the answer then names this user.
  await createClient().auth.getSession();
  const response = await fetch('/api/auth/consume-recovery-flag', { credentials: 'include' });
  const body = (await response.json().catch(() => null)) as { valid?: unknown } | null;
  return response.ok && body?.valid === true;
}

// The flag is used up by asking, so a page asks once however often the screen mounts.
let recoveryCheck: Promise<boolean> | null = null;
function recoveryInProgress(): Promise<boolean> {
  recoveryCheck ??= askRecoveryFlag().catch(() => false);
  return recoveryCheck;
}

export function ResetPasswordPage() {
  const { search } = useLocation();
  const locale = useMemo(() => localeFromQuery(search, navigator.languages ?? [navigator.language]), [search]);
  const text = TEXTS[locale];
  const [step, setStep] = useState<Step>('checking');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    document.documentElement.lang = locale;
  }, [locale]);

  useEffect(() => {
    let live = true;
    void recoveryInProgress().then((valid) => live && setStep(valid ? 'form' : 'expired'));
    return () => {
      live = false;
    };
  }, []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = resetPasswordProblem(password, confirm);
    if (problem) return setError(text[problem]);
    setBusy(true);
    setError(null);
    try {
      const { error: failure } = await createClient().auth.updateUser({ password });
      if (failure) setError(text.failed);
      else setStep('done');
    } catch {
      setError(text.error);
    } finally {
      setBusy(false);
    }
  };

  return (
    <main className="auth-page" lang={locale}>
      <div className="auth-card">
        {step === 'checking' && <p role="status">{text.checking}</p>}
        {step === 'expired' && (
          <>
            <h1>{text.expired}</h1>
            <p>{text.expiredHint}</p>
            <Link className="button button--wide" to={localizedPath(locale, '/forgot-password')}>
              {text.requestAgain}
            </Link>
          </>
        )}
        {step === 'form' && (
          <form onSubmit={submit} aria-labelledby="reset-title">
            <h1 id="reset-title">{text.title}</h1>
            <Field label={text.password} hint={text.hint}>
              <input type="password" name="password" autoComplete="new-password" value={password} onChange={(e) => setPassword(e.target.value)} />
            </Field>
            <Field label={text.confirm}>
              <input type="password" name="passwordConfirm" autoComplete="new-password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
            </Field>
            {error && <p className="form-error" role="alert">{error}</p>}
            <button type="submit" className="button button--wide" disabled={busy}>
              {busy ? text.saving : text.submit}
            </button>
          </form>
        )}
        {step === 'done' && (
          <div role="status">
            <h1>{text.done}</h1>
            <p>{text.doneHint}</p>
            <Link className="button button--wide" to={localizedPath(locale, '/login')}>
              {text.toLogin}
            </Link>
          </div>
        )}
      </div>
    </main>
  );
}
