// What every page of a locale stands on: locale, toasts, weight unit, the storage notice, the maintenance gate,
// cookie consent with its analytics, and (outside the sign-in pages) the session guard.
import { Outlet, useLocation } from 'react-router';
import { isAuthPage } from './auth-paths';
import { CookieConsentBanner } from './CookieConsentBanner';
import { LocaleProvider } from './i18n';
import { stripLocale, type Locale } from './locale';
import { MaintenanceGate } from './MaintenanceGate';
import { PageViewTracker } from './PageViewTracker';
import { SessionGuard } from './SessionGuard';
import { StorageNotice } from './StorageNotice';
import { ToastProvider } from './toasts';
import { WeightUnitProvider } from './weight-unit';

export function PageFrame({ locale }: { locale: Locale }) {
  const path = stripLocale(useLocation().pathname);
  // The reset page lives on a recovery session from the mail; the guard would end it as stale.
  const guarded = !isAuthPage(path) && !path.startsWith('/auth/reset-password');
  return (
    <LocaleProvider locale={locale}>
      <ToastProvider>
        <WeightUnitProvider>
          <StorageNotice />
          {/* In the flow above the page, so it never lies over a form's buttons. */}
          <CookieConsentBanner />
          {/* Keyed, so the check runs when a page load first reaches a guarded screen. */}
          <SessionGuard key={String(guarded)} active={guarded}>
            <MaintenanceGate>
              <Outlet />
            </MaintenanceGate>
          </SessionGuard>
          <PageViewTracker />
        </WeightUnitProvider>
      </ToastProvider>
    </LocaleProvider>
  );
}
