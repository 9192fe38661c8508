// The route table: every screen under /ko and /en, the locale-free pages, and the not-found page.
import { lazy, Suspense } from 'react';
import { Route, Routes } from 'react-router';
import { createClient } from '../frame/cloud';
import { ErrorBoundary } from '../frame/ErrorView';
import { useT } from '../frame/i18n';
import { LOCALES } from '../frame/locale';
import { NotFound } from '../frame/NotFound';
import { PageFrame } from '../frame/PageFrame';
import { PublicFrame } from '../frame/PublicFrame';
import { SignedInFrame } from '../frame/SignedInFrame';
import { Spinner } from '../frame/Spinner';
import { checkLowStockAndNotify } from '../inventory/low-stock';
import { ForgotPasswordPage } from './accounts/ForgotPasswordPage';
import { LoginPage } from './accounts/LoginPage';
import { ResetPasswordPage } from './accounts/ResetPasswordPage';
import { SignupPage } from './accounts/SignupPage';
import { BleTestPage } from './ble-test/BleTestPage';
import { CuppingPage } from './cupping/CuppingPage';
import { devPublicRoutes, devSignedInRoutes } from './dev/dev-routes';
import { InventoryPage } from './factory/InventoryPage';
import { LocaleHome } from './LocaleHome';
import { MyPage } from './mypage/MyPage';
import { NewLogPage } from './roasting/NewLogPage';
import { TemplatesPage } from './roasting/templates/TemplatesPage';
import { RoastingPage } from './RoastingPage';
import { RootPage } from './RootPage';

// `CREMA_EDITION=test` at build time (vite.config.ts) makes the test edition with the developer pages under /dev/*;
// in the product the condition is a constant false and the pages are left out of the bundle.
const TEST_EDITION = import.meta.env.VITE_CREMA_EDITION === 'test';

// The viewer brings the chart library along; it loads when a log is opened, not with every page.
const ViewLogPage = lazy(() => import('./roasting/view-log/ViewLogPage').then((module) => ({ default: module.ViewLogPage })));
const RoastingLogsPage = lazy(() => import('./roasting-logs/RoastingLogsPage').then((module) => ({ default: module.RoastingLogsPage })));

function Loading() {
  return <Spinner label={useT()('common.loading')} />;
}

// Until the notification bell starts it, the low-stock check runs when the signed-in area opens, once per page load.
const checkLowStock = (user: { id: string }) => void checkLowStockAndNotify(createClient(), user.id);

export function App() {
  return (
    <Routes>
      {LOCALES.map((locale) => (
        <Route key={locale} path={`/${locale}`} element={<PageFrame locale={locale} />}>
          <Route index element={<LocaleHome />} />
          <Route element={<PublicFrame />}>
            <Route path="login" element={<LoginPage />} />
            <Route path="signup" element={<SignupPage />} />
            <Route path="forgot-password" element={<ForgotPasswordPage />} />
          </Route>
          <Route path="auth/reset-password" element={<ResetPasswordPage />} />
          {TEST_EDITION && devPublicRoutes()}
          <Route path="ble-test" element={<BleTestPage />} />
          <Route element={<SignedInFrame onSignedIn={checkLowStock} />}>
            <Route path="roasting" element={<ErrorBoundary area="roasting"><RoastingPage /></ErrorBoundary>} />
            <Route path="roasting/new-log" element={<ErrorBoundary area="roasting"><NewLogPage /></ErrorBoundary>} />
            <Route path="roasting/view-log/:id?" element={<ErrorBoundary area="roasting"><Suspense fallback={<Loading />}><ViewLogPage /></Suspense></ErrorBoundary>} />
            <Route path="roasting-logs" element={<ErrorBoundary area="roasting"><Suspense fallback={<Loading />}><RoastingLogsPage /></Suspense></ErrorBoundary>} />
            <Route path="roasting/templates" element={<ErrorBoundary area="roasting"><TemplatesPage /></ErrorBoundary>} />
            <Route path="cupping" element={<ErrorBoundary area="cupping"><CuppingPage /></ErrorBoundary>} />
            {TEST_EDITION && devSignedInRoutes()}
            <Route path="mypage" element={<ErrorBoundary area="mypage"><MyPage /></ErrorBoundary>} />
            <Route path="factory/inventory" element={<ErrorBoundary area="roasting"><InventoryPage /></ErrorBoundary>} />
          </Route>
          <Route path="*" element={<NotFound />} />
        </Route>
      ))}
      <Route path="/auth/reset-password" element={<ResetPasswordPage />} />
      <Route path="*" element={<RootPage />} />
    </Routes>
  );
}
