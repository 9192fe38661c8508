import { useState, type FormEvent } from 'react';
import { Link, useLocation } from 'react-router';
import { switchLocalePath, type Locale } from '../frame/locale';

const TEXT = {
  ko: {
    title: '로그인',
    email: '이메일',
    password: '비밀번호',
    submit: '로그인',
    pending: '로그인은 클라우드 서비스가 연결되면 사용할 수 있습니다.',
    other: 'English',
  },
  en: {
    title: 'Sign in',
    email: 'Email',
    password: 'Password',
    submit: 'Sign in',
    pending: 'Sign-in becomes available once the cloud service is connected.',
    other: '한국어',
  },
} as const;

// The sign-in page as it stands before accounts exist: the form is shown, and says plainly that it cannot sign in yet.
export function LoginPage({ locale }: { locale: Locale }) {
  const t = TEXT[locale];
  const { pathname } = useLocation();
  const [notice, setNotice] = useState('');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setNotice(t.pending);
  };
  return (
    <main className="login">
      <header>
        <h1>Crema Log</h1>
        <p>Coffee Roasting Log Manager</p>
        <Link to={switchLocalePath(pathname, locale === 'ko' ? 'en' : 'ko')}>{t.other}</Link>
      </header>
      <form onSubmit={submit} aria-label={t.title}>
        <h2>{t.title}</h2>
        <label>
          {t.email}
          <input type="email" name="email" autoComplete="email" required />
        </label>
        <label>
          {t.password}
          <input type="password" name="password" autoComplete="current-password" required />
        </label>
        <button type="submit">{t.submit}</button>
        {notice && <p role="status">{notice}</p>}
      </form>
    </main>
  );
}
