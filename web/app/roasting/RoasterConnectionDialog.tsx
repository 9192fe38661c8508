// The connection dialog opened from the connection-loss pill: the profile, its state, another choice, retry.
import { Dialog } from '../../frame/Dialog';
import { useT } from '../../frame/i18n';
import type { MachineRow } from '../../machines/machine-record';
import type { LinkSnapshot } from '../../roasting/live/live-roast';

export function RoasterConnectionDialog({
  link,
  machines,
  onSelect,
  onReconnect,
  onClose,
}: {
  link: LinkSnapshot;
  machines: readonly MachineRow[];
  onSelect: (row: MachineRow) => void;
  onReconnect: () => void;
  onClose: () => void;
}) {
  const t = useT();
  const state = link.link?.state ?? 'disconnected';
  return (
    <Dialog title={t('roastingLog.roasterConnection.title')} onCancel={onClose}>
      <p>
        <strong>{link.machine?.name ?? '-'}</strong> · {t(`roastingLog.roasterConnection.${state}`)}
      </p>
      <label className="field">
        <span className="field__label">{t('roastingLog.roasterConnection.selectAnother')}</span>
        <select
          value={link.machine?.id ?? ''}
          onChange={(event) => {
            const row = machines.find((r) => r.id === event.target.value);
            if (row) onSelect(row);
          }}
        >
          {machines.map((row) => (
            <option key={row.id} value={row.id}>
              {row.name}
            </option>
          ))}
        </select>
      </label>
      <div className="button-row">
        <button type="button" className="button button--secondary" onClick={onClose}>
          {t('roastingLog.roasterConnection.close')}
        </button>
        <button type="button" className="button" disabled={link.connecting} onClick={onReconnect}>
          {t('roastingLog.roasterConnection.reconnect')}
        </button>
      </div>
    </Dialog>
  );
}
