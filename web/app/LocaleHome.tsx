// The locale's own root (/ko, /en) leads to the sign-in screen, which passes signed-in users on to /roasting.
import { Navigate, useLocation } from 'react-router';
import { useLocale } from '../frame/i18n';
import { localizedPath } from '../frame/locale';

export function LocaleHome() {
  const locale = useLocale();
  const { search } = useLocation();
  return <Navigate to={`${localizedPath(locale, '/login')}${search}`} replace />;
}
