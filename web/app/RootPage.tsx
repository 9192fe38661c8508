// "/" without a locale: a spinner while the browser's language picks /ko or /en.
import { useEffect } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { localeFromLanguages, localizedPath } from '../frame/locale';
import { Spinner } from '../frame/Spinner';

export function RootPage() {
  const navigate = useNavigate();
  const { pathname, search, hash } = useLocation();
  useEffect(() => {
    const locale = localeFromLanguages(navigator.languages ?? [navigator.language]);
    void navigate(`${localizedPath(locale, pathname)}${search}${hash}`, { replace: true });
  }, [navigate, pathname, search, hash]);
  return <Spinner label="Crema Log" />;
}
