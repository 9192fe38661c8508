import { DarkModeToggle } from './DarkModeToggle';
import { LocaleLink, useT } from './i18n';
import { LanguageSwitch } from './LanguageSwitch';

// Header of the sign-in, sign-up, password and site pages.
export function PublicHeader() {
  const t = useT();
  return (
    <header className="public-header">
      <LocaleLink to="/" className="brand" aria-label={t('nav.home')}>
        Crema Log
      </LocaleLink>
      <nav className="public-header__links">
        <LocaleLink to="/guides">{t('nav.guides')}</LocaleLink>
        <LocaleLink to="/download">{t('nav.download')}</LocaleLink>
        <LocaleLink to="/about">{t('nav.about')}</LocaleLink>
      </nav>
      <div className="public-header__tools">
        <DarkModeToggle />
        <LanguageSwitch />
      </div>
    </header>
  );
}
