// The bag label: a black-and-white card with the bean, roast and best-by dates, the roasted weight in grams and a
// QR code of the service's web address, saved as a portrait PDF for printing.
import { useEffect, useRef, useState } from 'react';
import { WEB_URL } from '../../../frame/config';
import { Dialog } from '../../../frame/Dialog';
import { useT } from '../../../frame/i18n';
import { qrCodeDataUrl } from '../../../frame/qr-code';
import { useToast } from '../../../frame/toasts';
import { formatWeight } from '../../../frame/weight';
import { exportElementPdf } from '../../../export/capture';
import { bestByDate, formatLabelDate, labelBeanName } from '../../../roast-log/viewer/bag-label';
import { labelFileName } from '../../../roast-log/viewer/file-names';
import type { LogCoffee, ViewedLog } from '../../../roast-log/viewer/viewed-log';
import { logWeights } from './log-numbers';
import { exportMessage, runExport } from './export-outcome';

const QR_SIZE_PX = 72;
// Printed at three times the size on screen, so the small type stays sharp.
const LABEL_SCALE = 3;

export function BagLabelDialog({ log, coffee, onClose }: { log: ViewedLog; coffee: LogCoffee | null; onClose: () => void }) {
  const t = useT();
  const { showSuccess, showError } = useToast();
  const label = useRef<HTMLDivElement>(null);
  const [qr, setQr] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    qrCodeDataUrl(WEB_URL, QR_SIZE_PX).then(
      (url) => live && setQr(url),
      (error: unknown) => console.warn('[viewLog] QR 코드 생성 실패:', error),
    );
    return () => {
      live = false;
    };
  }, []);

  const bean = labelBeanName(coffee?.name, log.beanName, log.name);
  const roasted = new Date(log.createdAt);
  const { dropG } = logWeights(log);

  const download = async () => {
    if (busy || !label.current) return;
    setBusy(true);
    const element = label.current;
    const outcome = await runExport(() => exportElementPdf(element, labelFileName(bean), { scale: LABEL_SCALE, orientation: 'portrait' }));
    setBusy(false);
    const message = exportMessage(t, 'roasting.viewLog.exportPdfSuccess', outcome);
    if (outcome.ok) showSuccess(message);
    else showError(message);
  };

  return (
    <Dialog title={t('roasting.viewLog.label.title')} onCancel={onClose}>
      <p className="muted">{t('roasting.viewLog.label.subtitle')}</p>
      <div className="bag-label" ref={label} data-testid="viewlog-label">
        <p className="bag-label__bean">{bean || '-'}</p>
        <dl className="bag-label__facts">
          <dt>{t('roasting.viewLog.label.roastDate')}</dt>
          <dd>{Number.isNaN(roasted.getTime()) ? '-' : formatLabelDate(roasted)}</dd>
          <dt>{t('roasting.viewLog.label.bestBy')}</dt>
          <dd>{Number.isNaN(roasted.getTime()) ? '-' : formatLabelDate(bestByDate(roasted))}</dd>
          <dt>{t('roasting.viewLog.label.weight')}</dt>
          <dd>{formatWeight(dropG, 'g')}</dd>
        </dl>
        <div className="bag-label__site">
          {qr && <img src={qr} width={QR_SIZE_PX} height={QR_SIZE_PX} alt="" data-testid="viewlog-label-qr" />}
          <span>{WEB_URL}</span>
        </div>
      </div>
      <div className="button-row">
        <button type="button" className="button button--secondary" onClick={onClose}>
          {t('common.close')}
        </button>
        <button type="button" className="button" disabled={busy || !qr} data-testid="viewlog-label-download" onClick={() => void download()}>
          {t('roasting.viewLog.label.download')}
        </button>
      </div>
    </Dialog>
  );
}
