// Browser ports for a serial profile: the granted ones to connect with, a new one from the browser's chooser,
// and how the check of the picked port went.
import { useT } from '../../frame/i18n';
import type { DetectedPort } from '../../roaster/usb-adapters';
import type { PortCheckView } from './use-port-check';

export function DetectedPorts<P extends DetectedPort<unknown>>({
  ports,
  busy,
  onChoose,
  onChooseNew,
}: {
  ports: readonly P[];
  busy: boolean;
  onChoose: (port: P) => void;
  onChooseNew: () => void;
}) {
  const t = useT();
  if (ports.length === 0) {
    return (
      <button type="button" className="button button--secondary" name="selectPort" disabled={busy} onClick={onChooseNew}>
        {t('roastingLog.graphRoaster.selectPort')}
      </button>
    );
  }
  return (
    <div className="detected-ports" data-testid="detected-ports">
      <div className="detected-ports__title">{t('roastingLog.graphRoaster.portsDetected')}</div>
      <ul>
        {ports.map((port, i) => (
          <li key={i}>
            <button type="button" className="button button--text" disabled={busy} onClick={() => onChoose(port)}>
              {port.displayName}
            </button>
            {port.lastConnected !== undefined && <span className="detected-ports__recent">{t('roastingLog.graphRoaster.recent')}</span>}
          </li>
        ))}
      </ul>
      <button type="button" className="button button--secondary" name="addNewPort" disabled={busy} onClick={onChooseNew}>
        {t('roastingLog.graphRoaster.addNewPort')}
      </button>
    </div>
  );
}

function checkText(t: ReturnType<typeof useT>, check: PortCheckView): { text: string; tone: 'busy' | 'ok' | 'error' } | null {
  switch (check.kind) {
    case 'idle':
      return null;
    case 'validating':
      return { text: t('roastingLog.graphRoaster.validating'), tone: 'busy' };
    case 'verified':
      return { text: t('roastingLog.graphRoaster.connectionVerified'), tone: 'ok' };
    case 'noBtConfig':
      return { text: t('roastingLog.validation.noBtConfig'), tone: 'error' };
    case 'failed':
      return { text: check.error ?? t('roastingLog.validation.validationFailed'), tone: 'error' };
    case 'chooserError':
      return { text: check.message, tone: 'error' };
    case 'connectFailed':
      // The connect step already told why.
      return { text: '', tone: 'error' };
  }
}

export function PortCheckStatus({ check, onChooseAnother }: { check: PortCheckView; onChooseAnother: () => void }) {
  const t = useT();
  const shown = checkText(t, check);
  if (!shown) return null;
  const port = 'port' in check ? check.port : null;
  return (
    <div className={`port-check port-check--${shown.tone}`} data-testid="port-check" role="status">
      {port && <span className="port-check__port">{port}</span>}
      {shown.text && <span data-testid="port-check-text">{shown.text}</span>}
      {shown.tone === 'error' && check.kind !== 'noBtConfig' && (
        <button type="button" className="button button--text" name="selectAnotherPort" onClick={onChooseAnother}>
          {t('roastingLog.graphRoaster.selectAnotherPort')}
        </button>
      )}
    </div>
  );
}
