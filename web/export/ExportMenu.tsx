// The record export menu of a list screen: period shortcuts, clearing the selection, and CSV/PDF export of the
// selected rows (or all rows when none are selected).
import { useEffect, useRef, useState } from 'react';
import { useT } from '../frame/i18n';
import { intlLocale } from '../frame/intl';
import { useToast } from '../frame/toasts';
import { useWeightUnit } from '../frame/weight-unit';
import type { ExportColumn } from './columns';
import './export-menu.css';
import { exportScope, exportTable, todayText, type ExportFormat } from './export-table';
import type { PdfProgress } from './pdf';
import { PERIODS, type Period, type Selection, type SelectionSnapshot } from './selection';

export interface ExportMenuProps<R> {
  selection: Selection<R>;
  snapshot: SelectionSnapshot<R>;
  rows: readonly R[];
  columns: readonly ExportColumn<R>[];
  fileName: string;
  title: string;
}

async function announceSaved(path: string) {
  if (path) (await import('../frame/desktop')).notifySaved(path);
}

export function ExportMenu<R>({ selection, snapshot, rows, columns, fileName, title }: ExportMenuProps<R>) {
  const t = useT();
  const { unit } = useWeightUnit();
  const { showSuccess, showInfo } = useToast();
  const [open, setOpen] = useState(false);
  const [running, setRunning] = useState<ExportFormat | null>(null);
  const [progress, setProgress] = useState<PdfProgress | null>(null);
  const busy = useRef(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open]);

  const selectPeriod = (period: Period) => {
    const count = selection.selectByPeriod(period);
    if (count > 0) showSuccess(t('export.selectedCount', { count }));
    else showInfo(t('export.noneInPeriod'));
  };

  const run = async (format: ExportFormat) => {
    if (busy.current) return;
    busy.current = true;
    setOpen(false);
    setRunning(format);
    const { rows: chosen, scope } = exportScope(snapshot.selectedRows, rows);
    const scopeText = t(scope === 'selected' ? 'export.scopeSelected' : 'export.scopeAll');
    const subtitle = t('export.subtitle', { date: todayText(new Date(), intlLocale()), count: chosen.length, scope: scopeText });
    try {
      const path = await exportTable(format, columns, chosen, fileName, { title, subtitle, unit, onProgress: setProgress });
      await announceSaved(path);
    } catch (error) {
      console.error('[export] 내보내기 실패:', error);
      window.alert(t('export.failed'));
    } finally {
      busy.current = false;
      setRunning(null);
      setProgress(null);
    }
  };

  const label = running === 'csv' ? t('export.runningCsv') : running === 'pdf' ? t('export.runningPdf')
    : snapshot.count > 0 ? t('export.buttonWithCount', { n: snapshot.count }) : t('export.button');

  return (
    <div className="export-menu" ref={root}>
      {rows.length > 0 && (
        <div className="button-row" role="group" aria-label={t('export.periodLabel')}>
          <span className="muted">{t('export.periodLabel')}</span>
          {PERIODS.map((period) => (
            <button key={period} type="button" className="button button--secondary" onClick={() => selectPeriod(period)}>
              {t(`export.period.${period}`)}
            </button>
          ))}
        </div>
      )}
      {snapshot.count > 0 && (
        <button type="button" className="button button--secondary" onClick={() => selection.clear()}>
          {`${t('export.clearSelection')} (${snapshot.count})`}
        </button>
      )}
      <span className="export-menu__anchor">
        <button
          type="button"
          className="button"
          aria-haspopup="menu"
          aria-expanded={open}
          disabled={rows.length === 0}
          onClick={() => running === null && setOpen(!open)}
        >
          {label}
        </button>
        {/* The list hangs from the button itself, wherever the row wraps it. */}
        {open && (
          <div role="menu" className="export-menu__list">
            <button type="button" role="menuitem" onClick={() => run('csv')}>{t('export.csv')}</button>
            <button type="button" role="menuitem" onClick={() => run('pdf')}>{t('export.pdf')}</button>
          </div>
        )}
      </span>
      {progress && progress.total > 1 && (
        <progress className="export-menu__progress" max={progress.total} value={progress.done} aria-label={t('export.runningPdf')} />
      )}
    </div>
  );
}
