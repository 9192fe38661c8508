import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter, Navigate, Route, Routes } from 'react-router';
import { LOCALES, localeFromLanguages } from '../frame/locale';
import { LoginPage } from './LoginPage';
import './app.css';

function App() {
  return (
    <Routes>
      {LOCALES.map((locale) => (
        <Route key={locale} path={`/${locale}`}>
          <Route path="login" element={<LoginPage locale={locale} />} />
          <Route index element={<Navigate to={`/${locale}/login`} replace />} />
          <Route path="*" element={<Navigate to={`/${locale}/login`} replace />} />
        </Route>
      ))}
      <Route path="*" element={<Navigate to={`/${localeFromLanguages(navigator.languages ?? [])}/login`} replace />} />
    </Routes>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <BrowserRouter>
      <App />
    </BrowserRouter>
  </StrictMode>,
);
