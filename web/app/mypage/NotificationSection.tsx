import { useEffect, useRef, useState, type FormEvent } from 'react';
import { DEFAULT_THRESHOLD_KG, parseThreshold, thresholdProblem } from '../../frame/account-rules';
import { createClient } from '../../frame/cloud';
import { Field, Switch } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';
import { getUserSettingsWithDefaults, updateUserSettings } from '../../frame/user-settings';
import { Status, type StatusMessage } from './Status';

const SUCCESS_SHOWN_MS = 3000;

export function NotificationSection({ userId }: { userId: string }) {
  const t = useT();
  const [enabled, setEnabled] = useState(true);
  const [threshold, setThreshold] = useState('');
  // Until the stored settings arrive the form stays locked, so a late answer cannot overwrite what was typed.
  const [loaded, setLoaded] = useState(false);
  const [status, setStatus] = useState<StatusMessage | null>(null);
  // The threshold's own refusal, shown beneath the field.
  const [thresholdError, setThresholdError] = useState('');
  const [busy, setBusy] = useState(false);
  const hideTimer = useRef<number | undefined>(undefined);

  useEffect(() => {
    let live = true;
    getUserSettingsWithDefaults(createClient(), userId)
      .then((settings) => {
        if (!live) return;
        setEnabled(settings.notificationEnabled);
        setThreshold(String(settings.lowStockThresholdKg));
      })
      .catch(() => live && setThreshold(String(DEFAULT_THRESHOLD_KG)))
      .finally(() => live && setLoaded(true));
    return () => {
      live = false;
      window.clearTimeout(hideTimer.current);
    };
  }, [userId]);

  const save = async (event: FormEvent) => {
    event.preventDefault();
    window.clearTimeout(hideTimer.current);
    const value = parseThreshold(threshold);
    const problem = thresholdProblem(value);
    setThresholdError(problem ? t(problem) : '');
    setStatus(null);
    if (problem || value === null) return;
    setBusy(true);
    try {
      const saved = await updateUserSettings(createClient(), userId, { notification_enabled: enabled, low_stock_threshold_kg: value });
      if (!saved) return setStatus({ kind: 'error', text: t('mypage.notifications.errors.saveFailed') });
      setThreshold(String(value));
      setStatus({ kind: 'success', text: t('mypage.notifications.success') });
      hideTimer.current = window.setTimeout(() => setStatus(null), SUCCESS_SHOWN_MS);
    } catch {
      setStatus({ kind: 'error', text: t('mypage.notifications.errors.saveError') });
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="card" aria-labelledby="notifications-title">
      <h2 id="notifications-title">{t('mypage.notifications.title')}</h2>
      <form onSubmit={save}>
        <fieldset className="stack-form plain-fieldset" disabled={!loaded}>
          <Switch name="notificationEnabled" label={t('mypage.notifications.enabled')} checked={enabled} onChange={setEnabled} />
          <Field
            label={t('mypage.notifications.threshold')}
            hint={thresholdError ? <span className="form-error" role="alert">{thresholdError}</span> : t('mypage.notifications.thresholdHint')}
          >
            <input
              name="threshold"
              inputMode="decimal"
              value={threshold}
              aria-invalid={thresholdError ? true : undefined}
              onChange={(e) => setThreshold(e.target.value)}
            />
          </Field>
          <button type="submit" className="button" disabled={busy}>
            {busy ? t('common.saving') : t('mypage.notifications.save')}
          </button>
        </fieldset>
      </form>
      <Status message={status} />
    </section>
  );
}
