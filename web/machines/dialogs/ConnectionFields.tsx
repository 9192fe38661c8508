// The connection settings of a serial or network machine, with the two ways of finding the serial port: the
// desktop host's auto-detect, or a port picked in the browser and tried at once.
import { useState, type ReactNode } from 'react';
import { isDesktopHost } from '../../frame/desktop-host';
import { Field } from '../../frame/FormParts';
import { useLocale, useT } from '../../frame/i18n';
import { localizedPath } from '../../frame/locale';
import { useToast } from '../../frame/toasts';
import type { MachineForm } from '../machine-form';
import type { MachineConnection, MachineParity, MachineSerialType } from '../machine-record';
import { addChosenPort, autoDetectArgs, chooseBrowserPort, type BrowserPortOutcome, type ChosenPort } from '../port-setup';
import { ChoiceSelect, NumberInput, numberChoices } from './inputs';
import { browserPortDeps, desktopSerial } from './page-ports';

type Status = { tone: 'success' | 'error' | 'info'; text: string } | null;

export interface ConnectionFieldsProps {
  form: MachineForm;
  onChange: (form: MachineForm) => void;
  // Called when the browser's port dialog was closed and no port was ever granted; a toast otherwise.
  onConnectTrouble?: (kind: 'no_port') => void;
  // The Giesen panel shows the address itself.
  showAddress: boolean;
  // Fields the last save refused.
  invalid?: ReadonlySet<string>;
}

// Not a <label>: a click on its text would press the button inside.
function PortField({ label, hint, children }: { label: string; hint?: string; children: ReactNode }) {
  return (
    <div className="field">
      <span className="field__label">{label}</span>
      {children}
      {hint && <span className="field__hint">{hint}</span>}
    </div>
  );
}

export function ConnectionFields({ form, onChange, onConnectTrouble, showAddress, invalid }: ConnectionFieldsProps) {
  const t = useT();
  const locale = useLocale();
  const toast = useToast();
  const m = (key: string, values?: Record<string, string>) => t(`machines.${key}`, values);
  const [desktopPorts, setDesktopPorts] = useState<string[] | null>(null);
  const [chosenPorts, setChosenPorts] = useState<ChosenPort[]>([]);
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<Status>(null);
  const desktop = isDesktopHost();
  const tcp = form.connectionType === 'tcp';
  const set = (patch: Partial<MachineForm>) => onChange({ ...form, ...patch });

  const autoDetect = async () => {
    setBusy(true);
    setStatus({ tone: 'info', text: m('connection.detecting') });
    try {
      const serial = desktopSerial();
      setDesktopPorts(await serial.listSerialPorts());
      const a = autoDetectArgs(form);
      const port = await serial.autoDetectRoaster(a.baudRate, a.parity, a.stopBits, a.slaveId, a.functionCode, a.address);
      set({ serialPort: port });
      setDesktopPorts((ports) => (ports && !ports.includes(port) ? [...ports, port] : ports));
      setStatus({ tone: 'success', text: m('detect.found', { port }) });
    } catch (error) {
      setStatus({ tone: 'error', text: (error instanceof Error && error.message) || m('detect.failed') });
    } finally {
      setBusy(false);
    }
  };

  const showOutcome = (outcome: BrowserPortOutcome) => {
    switch (outcome.kind) {
      case 'unsupported':
        toast.showWarning(m('browserPort.unsupported'));
        return setStatus(null);
      case 'cancelled':
        if (outcome.noPortGranted) {
          if (onConnectTrouble) onConnectTrouble('no_port');
          else toast.showWarning(m('browserPort.noPortGranted'));
        }
        return setStatus(null);
      case 'error':
        return setStatus({ tone: 'error', text: outcome.message });
      case 'connectFailed':
        return setStatus({ tone: 'error', text: m('browserPort.connectFailed') });
      case 'verified':
        return setStatus({ tone: 'success', text: m('browserPort.verified') });
      case 'notFound':
        return setStatus({ tone: 'error', text: outcome.error ?? m('browserPort.notFound') });
    }
  };

  const selectBrowserPort = async () => {
    setBusy(true);
    setStatus({ tone: 'info', text: m('connection.trying') });
    try {
      const outcome = await chooseBrowserPort(form, browserPortDeps());
      if ('port' in outcome) {
        setChosenPorts((list) => addChosenPort(list, outcome.port));
        set({ serialPort: outcome.port.displayName });
      }
      showOutcome(outcome);
    } finally {
      setBusy(false);
    }
  };

  const portField = desktop ? (
    <PortField label={m('connection.serialPort')}>
      <div className="machine-port">
        {desktopPorts && (
          <select name="serialPort" value={form.serialPort ?? ''} onChange={(e) => set({ serialPort: e.target.value || null })}>
            <option value="">{m('connection.portChoose')}</option>
            {desktopPorts.map((port) => <option key={port} value={port}>{port}</option>)}
          </select>
        )}
        {!desktopPorts && <span className="machine-port__name">{form.serialPort ?? m('connection.noPortChosen')}</span>}
        <button type="button" className="button button--secondary" name="autoDetect" disabled={busy} onClick={() => void autoDetect()}>
          {m('connection.autoDetect')}
        </button>
      </div>
    </PortField>
  ) : (
    <PortField label={m('connection.serialPort')} hint={m('detect.desktopOnly')}>
      <div className="machine-port">
        {chosenPorts.length > 1 ? (
          <select name="serialPort" value={form.serialPort ?? ''} onChange={(e) => set({ serialPort: e.target.value })}>
            {chosenPorts.map((p) => <option key={p.displayName} value={p.displayName}>{p.displayName}</option>)}
          </select>
        ) : (
          <span className="machine-port__name" data-testid="chosen-port">{form.serialPort ?? m('connection.noPortChosen')}</span>
        )}
        <button type="button" className="button button--secondary" name="selectPort" disabled={busy} onClick={() => void selectBrowserPort()}>
          {m('connection.selectPort')}
        </button>
      </div>
    </PortField>
  );

  return (
    <fieldset className="machine-section" data-section="connection">
      <legend>{m('connection.title')}</legend>
      <div className="machine-grid">
        <Field label={m('connection.method')}>
          <ChoiceSelect name="connectionType" value={form.connectionType}
            choices={[{ value: 'serial', label: m('connection.serial') }, { value: 'tcp', label: m('connection.tcp') }]}
            onChange={(connectionType) => set({ connectionType: connectionType as MachineConnection })} />
        </Field>
        {!tcp && (
          <Field label={m('connection.serialType')}>
            <ChoiceSelect name="serialType" value={form.serialType} choices={[{ value: 'RTU', label: 'RTU' }, { value: 'ASCII', label: 'ASCII' }]}
              onChange={(serialType) => set({ serialType: serialType as MachineSerialType })} />
          </Field>
        )}
      </div>
      {tcp && (
        <p className="notice" data-notice="bridge">
          {m('connection.bridgeNeeded')}{' '}
          <a href={localizedPath(locale, '/guide/bridge')}>{m('connection.bridgeGuide')}</a>
        </p>
      )}
      {!tcp && portField}
      {!tcp && status && (
        <p role="status" data-testid="port-status" className={status.tone === 'error' ? 'form-error' : status.tone === 'success' ? 'form-success' : 'form-hint'}>
          {status.text}
        </p>
      )}
      <div className="machine-grid">
        {tcp && showAddress && (
          <>
            <Field label={m('connection.ip')}>
              <input name="roasterIp" placeholder="192.168.0.2" value={form.network.roasterIp} aria-invalid={invalid?.has('roasterIp') || undefined}
                onChange={(e) => set({ network: { ...form.network, roasterIp: e.target.value } })} />
            </Field>
            <Field label={m('connection.port')}>
              <NumberInput name="tcpPort" placeholder="3000" min={1} max={65535} value={form.network.port}
                onChange={(port) => set({ network: { ...form.network, port: port ?? null } })} />
            </Field>
          </>
        )}
        {!tcp && (
          <>
            <Field label={m('connection.baudRate')}>
              <ChoiceSelect name="baudRate" value={form.baudRate} choices={numberChoices([9600, 19200, 38400, 57600, 115200])}
                onChange={(baudRate) => set({ baudRate })} />
            </Field>
            <Field label={m('connection.byteSize')}>
              <ChoiceSelect name="byteSize" value={form.byteSize} choices={numberChoices([7, 8])} onChange={(byteSize) => set({ byteSize })} />
            </Field>
            <Field label={m('connection.parity')}>
              <ChoiceSelect name="parity" value={form.parity} choices={['None', 'Even', 'Odd'].map((v) => ({ value: v, label: v }))}
                onChange={(parity) => set({ parity: parity as MachineParity })} />
            </Field>
            <Field label={m('connection.stopBits')}>
              <ChoiceSelect name="stopBits" value={form.stopBits} choices={numberChoices([1, 2])} onChange={(stopBits) => set({ stopBits })} />
            </Field>
          </>
        )}
        <Field label={m('connection.samplingInterval')}>
          <NumberInput name="samplingInterval" min={100} max={5000} step={100} value={form.samplingInterval}
            onChange={(samplingInterval) => set({ samplingInterval: samplingInterval ?? 500 })} />
        </Field>
      </div>
    </fieldset>
  );
}
