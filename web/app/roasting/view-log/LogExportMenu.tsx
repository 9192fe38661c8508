// The viewer's export menu: the chart card as a JPG or a landscape PDF, and the bag label. Each export reports
// where the file went (the Downloads path in the desktop application) or why it failed.
import { useEffect, useRef, useState, type RefObject } from 'react';
import { useT } from '../../../frame/i18n';
import { useToast } from '../../../frame/toasts';
import { exportElementJpg, exportElementPdf } from '../../../export/capture';
import { logFileName } from '../../../roast-log/viewer/file-names';
import type { LogCoffee, ViewedLog } from '../../../roast-log/viewer/viewed-log';
import { BagLabelDialog } from './BagLabelDialog';
import { exportMessage, runExport } from './export-outcome';

export function LogExportMenu({ log, coffee, chartCard }: { log: ViewedLog; coffee: LogCoffee | null; chartCard: RefObject<HTMLElement | null> }) {
  const t = useT();
  const { showSuccess, showError } = useToast();
  const [open, setOpen] = useState(false);
  const [labelOpen, setLabelOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const outside = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    const escape = (event: KeyboardEvent) => event.key === 'Escape' && setOpen(false);
    document.addEventListener('mousedown', outside);
    document.addEventListener('keydown', escape);
    return () => {
      document.removeEventListener('mousedown', outside);
      document.removeEventListener('keydown', escape);
    };
  }, [open]);

  const exportChart = async (format: 'jpg' | 'pdf') => {
    setOpen(false);
    const card = chartCard.current;
    if (busy || !card) return;
    setBusy(true);
    const name = logFileName(log.createdAt, log.name, log.beanName);
    const outcome = await runExport(() =>
      format === 'jpg' ? exportElementJpg(card, name, 2) : exportElementPdf(card, name, { scale: 2, orientation: 'landscape' }),
    );
    setBusy(false);
    const message = exportMessage(t, format === 'jpg' ? 'roasting.viewLog.exportJpgSuccess' : 'roasting.viewLog.exportPdfSuccess', outcome);
    if (outcome.ok) showSuccess(message);
    else showError(message);
  };

  return (
    <div className="viewlog-menu" ref={root}>
      <button
        type="button"
        className="button button--secondary"
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={busy}
        data-testid="viewlog-export"
        onClick={() => setOpen((was) => !was)}
      >
        {busy ? t('roasting.viewLog.exporting') : t('roasting.viewLog.export')}
      </button>
      {open && (
        <div className="viewlog-menu__list" role="menu">
          <button type="button" role="menuitem" data-testid="viewlog-export-jpg" onClick={() => void exportChart('jpg')}>JPG</button>
          <button type="button" role="menuitem" data-testid="viewlog-export-pdf" onClick={() => void exportChart('pdf')}>PDF</button>
          <button
            type="button"
            role="menuitem"
            data-testid="viewlog-export-label"
            onClick={() => {
              setOpen(false);
              setLabelOpen(true);
            }}
          >
            {t('roasting.viewLog.label.menu')}
          </button>
        </div>
      )}
      {labelOpen && <BagLabelDialog log={log} coffee={coffee} onClose={() => setLabelOpen(false)} />}
    </div>
  );
}
