// A yes/no question before a command that throws a roast away.
import { Dialog } from '../../frame/Dialog';
import { useT } from '../../frame/i18n';

export function ConfirmDialog({ text, onConfirm, onCancel }: { text: string; onConfirm: () => void; onCancel: () => void }) {
  const t = useT();
  return (
    <Dialog title={t('roastingLog.confirm.title')} danger onCancel={onCancel}>
      <p>{text}</p>
      <div className="button-row">
        <button type="button" className="button button--secondary" onClick={onCancel}>
          {t('roastingLog.confirm.no')}
        </button>
        <button type="button" className="button button--danger" onClick={onConfirm}>
          {t('roastingLog.confirm.yes')}
        </button>
      </div>
    </Dialog>
  );
}
