// Asks once per consent version, after a short delay, whether statistics cookies may be used.
import { useEffect, useState } from 'react';
import { saveConsent, type ConsentChoice } from './consent';
import { browserConsentPlace, reportConsent } from './consent-browser';
import { useConsentPending } from './consent-hooks';
import { useLocale, useT } from './i18n';
import { useMaintenance } from './maintenance-hooks';
import { TIME_INTERVALS } from './time-intervals';

export function CookieConsentBanner() {
  const t = useT();
  const locale = useLocale();
  const pending = useConsentPending();
  const { active: maintenance } = useMaintenance();
  const [visible, setVisible] = useState(false);
  const offered = pending && !maintenance;

  useEffect(() => {
    if (!offered) return;
    const timer = window.setTimeout(() => {
      setVisible(true);
      reportConsent('shown', locale);
    }, TIME_INTERVALS.COOKIE_BANNER_DELAY_MS);
    return () => window.clearTimeout(timer);
    // Shown once per page; a language switch does not ask again.
  }, [offered]);

  if (!offered || !visible) return null;
  const answer = (choice: ConsentChoice) => {
    saveConsent(browserConsentPlace(), choice, new Date());
    reportConsent(choice, locale);
    setVisible(false);
  };
  return (
    <section className="cookie-banner" role="region" aria-live="polite" aria-label={t('cookieConsent.title')}>
      <div>
        <strong>{t('cookieConsent.title')}</strong>
        <p>{t('cookieConsent.description')}</p>
      </div>
      <div className="button-row">
        <button type="button" className="button button--secondary" onClick={() => answer('declined')}>
          {t('cookieConsent.declineButton')}
        </button>
        <button type="button" className="button" onClick={() => answer('accepted')}>
          {t('cookieConsent.acceptAllButton')}
        </button>
      </div>
    </section>
  );
}
