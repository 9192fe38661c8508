import { Link, useLocation } from 'react-router';
import { useLocale, useT } from './i18n';
import { switchLocalePath, type Locale } from './locale';

// "한국어" / "ENG": the same route in the chosen locale.
export function LanguageSwitch() {
  const t = useT();
  const locale = useLocale();
  const { pathname, search } = useLocation();
  const choice = (to: Locale, label: string) => (
    <Link
      to={`${switchLocalePath(pathname, to)}${search}`}
      replace
      lang={to}
      hrefLang={to}
      aria-current={locale === to ? 'true' : undefined}
      className={locale === to ? 'lang-switch__choice lang-switch__choice--active' : 'lang-switch__choice'}
    >
      {label}
    </Link>
  );
  return (
    <nav className="lang-switch" aria-label={t('common.language')}>
      {choice('ko', t('common.languageKo'))}
      {choice('en', t('common.languageEn'))}
    </nav>
  );
}
