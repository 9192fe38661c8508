// Choosing the reference roasts to lay over the chart, and the star that makes a log its coffee's target profile.
// The list reads list columns only; a log's curve and events are read when it is chosen.
import { useEffect, useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { Dialog } from '../../frame/Dialog';
import { useLocale, useT } from '../../frame/i18n';
import { useToast } from '../../frame/toasts';
import { useInFlight } from '../../frame/use-in-flight';
import { formatWeight, type WeightUnit } from '../../frame/weight';
import { formatRoastTime } from '../../roasting/events/phase-metrics';
import { MAX_OVERLAYS, type Overlay, type OverlayLog } from '../../roasting/references/overlay-selection';
import {
  listReferenceRows,
  readReferenceLog,
  setTargetProfile,
  unsetTargetProfile,
  type ReferenceRow,
} from '../../roasting/references/reference-logs';

export function ReferenceDialog({
  client,
  userId,
  unit,
  overlays,
  onToggle,
  onClearAll,
  onClose,
}: {
  client: SupabaseClient;
  userId: string;
  unit: WeightUnit;
  overlays: readonly Overlay[];
  onToggle: (log: OverlayLog) => void;
  onClearAll: () => void;
  onClose: () => void;
}) {
  const t = useT();
  const locale = useLocale();
  const toast = useToast();
  const [busy, runOnce] = useInFlight();
  const [rows, setRows] = useState<ReferenceRow[] | null>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let stale = false;
    listReferenceRows(client, userId)
      .then((list) => !stale && setRows(list))
      .catch((error) => {
        console.warn('[live] reference list failed:', error);
        if (!stale) setFailed(true);
      });
    return () => {
      stale = true;
    };
  }, [client, userId]);

  const choose = (row: ReferenceRow) =>
    runOnce(async () => {
      const chosen = overlays.find((o) => o.id === row.id);
      if (chosen) return onToggle(chosen);
      try {
        const log = await readReferenceLog(client, row);
        onToggle(log ?? { ...row, is_target_profile: row.is_target_profile === true, temperature_data: null, events: null });
      } catch (error) {
        console.warn('[live] reference read failed:', error);
        toast.showError(t('roastingLog.overlay.loadFailed'));
      }
    });

  const star = (row: ReferenceRow) =>
    runOnce(async () => {
      const setting = row.is_target_profile !== true;
      try {
        if (setting) await setTargetProfile(client, userId, row);
        else await unsetTargetProfile(client, userId, row.id);
      } catch (error) {
        console.warn('[live] target profile change failed:', error);
        toast.showError(t('roastingLog.toast.targetProfileFailed'));
        return;
      }
      setRows((list) =>
        (list ?? []).map((r) =>
          r.id === row.id ? { ...r, is_target_profile: setting } : setting && r.coffee_id === row.coffee_id ? { ...r, is_target_profile: false } : r,
        ),
      );
      toast.showSuccess(t(setting ? 'roastingLog.toast.targetProfileSet' : 'roastingLog.toast.targetProfileUnset'));
    });

  return (
    <Dialog title={t('roastingLog.overlay.title')} wide onCancel={onClose}>
      <p className="muted">{t('roastingLog.overlay.subtitle')}</p>
      <p data-testid="overlay-count">{t('roastingLog.overlay.selected', { count: overlays.length, max: MAX_OVERLAYS })}</p>
      {failed && <p className="notice notice--error">{t('roastingLog.overlay.loadFailed')}</p>}
      {!rows && !failed && <p className="muted">{t('roastingLog.overlay.loading')}</p>}
      {rows?.length === 0 && <p className="muted">{t('roastingLog.overlay.empty')}</p>}
      <ul className="reference-list">
        {rows?.map((row) => {
          const chosen = overlays.find((o) => o.id === row.id);
          return (
            <li key={row.id} className="reference-row" data-log-id={row.id}>
              <button
                type="button"
                className="reference-row__choose"
                aria-pressed={chosen !== undefined}
                disabled={busy}
                onClick={() => void choose(row)}
              >
                <span className="reference-row__swatch" style={{ background: chosen?.color ?? 'transparent' }} />
                <strong>{row.name || t('roastingLog.overlay.logFallbackName')}</strong>
                <span className="muted">{row.bean_name || t('roastingLog.overlay.beanNotEntered')}</span>
                <span>
                  {formatWeight(row.input_amount, unit)} → {formatWeight(row.output_amount, unit)}
                </span>
                <span>{formatRoastTime(row.elapsed_time ?? 0)}</span>
                <span className="muted">{new Date(row.created_at).toLocaleDateString(locale)}</span>
              </button>
              {row.coffee_id ? (
                <button
                  type="button"
                  className="button button--text reference-row__star"
                  aria-pressed={row.is_target_profile === true}
                  title={t(row.is_target_profile ? 'roastingLog.overlay.unsetTarget' : 'roastingLog.overlay.setTarget')}
                  aria-label={t(row.is_target_profile ? 'roastingLog.overlay.unsetTarget' : 'roastingLog.overlay.setTarget')}
                  disabled={busy}
                  onClick={() => void star(row)}
                >
                  {row.is_target_profile ? '★' : '☆'}
                </button>
              ) : (
                <span className="reference-row__star" />
              )}
            </li>
          );
        })}
      </ul>
      <div className="button-row">
        <button
          type="button"
          className="button button--secondary"
          onClick={() => {
            onClearAll();
            onClose();
          }}
        >
          {t('roastingLog.overlay.clearAll')}
        </button>
        <button type="button" className="button" onClick={onClose}>
          {t('roastingLog.overlay.done')}
        </button>
      </div>
    </Dialog>
  );
}
