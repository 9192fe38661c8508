import { LocaleLink, useT } from './i18n';
import { PublicHeader } from './PublicHeader';

export function NotFound() {
  const t = useT();
  return (
    <>
      <PublicHeader />
      <main className="center-page">
        <p className="big-code">404</p>
        <h1>{t('authPages.notFound.message')}</h1>
        <LocaleLink to="/" className="button">
          {t('authPages.notFound.home')}
        </LocaleLink>
      </main>
    </>
  );
}
