// The live screen's quick-add dialog: a name, a preset and the few settings that preset takes; the new
// machine is inserted and becomes the selected one.
import { useEffect, useRef, useState } from 'react';
import { trackFunnelEvent } from '../../frame/analytics';
import { createClient } from '../../frame/cloud';
import { isDesktopHost } from '../../frame/desktop-host';
import { Dialog } from '../../frame/Dialog';
import { Field } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';
import { useToast } from '../../frame/toasts';
import { rememberActiveMachine } from '../active-machine';
import type { MachineParity, MachineRow } from '../machine-record';
import type { PhidgetChannelSettings } from '../../roaster/phidget/phidget-settings';
import { quickAddMachine } from '../machine-store';
import { getFilteredPresets, type RoasterPreset } from '../presets';
import { quickAddNameProblem, quickAddRow, type QuickAddInput, type QuickAddRegister } from '../quick-add';
import { ChoiceSelect, NumberInput, numberChoices } from './inputs';
import { desktopSerial } from './page-ports';
import { useMachineTexts } from './use-machine-texts';
import './machine-dialogs.css';

export interface QuickAddDialogProps {
  open: boolean;
  onClose: () => void;
  userId: string;
  isAdmin?: boolean;
  // The user's machines now: names must differ, and the event tells whether this is the first.
  machines: readonly Pick<MachineRow, 'name'>[];
  // The caller selects the new machine; it is also remembered as the active one.
  onSaved: (row: MachineRow) => void;
}

type Custom = NonNullable<QuickAddInput['custom']>;
type Phidget = NonNullable<QuickAddInput['phidget']>;

const CUSTOM_START: Custom = {
  baudRate: 9600,
  parity: 'None',
  stopBits: 2,
  bt: { slaveId: 2, functionCode: 4, address: 1000 },
  et: { slaveId: 1, functionCode: 4, address: 1000 },
};
const PHIDGET_START: Phidget = {
  serverAddress: '127.0.0.1', serverPort: 8989, samplingInterval: 500, deviceType: 'TMP1101', thermocoupleType: 'K', btChannel: 0, etChannel: 1,
};

export function QuickAddDialog(props: QuickAddDialogProps) {
  if (!props.open) return null;
  return <QuickAddBody {...props} />;
}

function QuickAddBody({ onClose, userId, isAdmin = false, machines, onSaved }: QuickAddDialogProps) {
  const t = useT();
  const texts = useMachineTexts();
  const toast = useToast();
  const m = (key: string) => t(`machines.${key}`);
  const presets = getFilteredPresets(isAdmin);
  const [name, setName] = useState('');
  const [preset, setPreset] = useState<RoasterPreset['value']>('simulation');
  const [custom, setCustom] = useState<Custom>(CUSTOM_START);
  const [phidget, setPhidget] = useState<Phidget>(PHIDGET_START);
  const [ports, setPorts] = useState<string[]>([]);
  const [serialPort, setSerialPort] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const serialPreset = preset === 'autonics' || preset === 'custom';

  useEffect(() => {
    if (!isDesktopHost()) return;
    let live = true;
    desktopSerial()
      .listSerialPorts()
      .then((list) => live && setPorts(list))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);

  const submit = async () => {
    if (running.current) return;
    const found = quickAddNameProblem(texts, name, machines.map((machine) => machine.name));
    setProblem(found);
    if (found) {
      toast.showWarning(found);
      return;
    }
    running.current = true;
    setBusy(true);
    try {
      const input: QuickAddInput = { name, preset };
      if (preset === 'custom') input.custom = custom;
      if (preset === 'phidget') input.phidget = phidget;
      if (serialPreset && serialPort) input.serialPort = serialPort;
      const result = await quickAddMachine(createClient(), userId, quickAddRow(input), {
        first: machines.length === 0,
        track: trackFunnelEvent,
        texts,
      });
      if (!result.ok) {
        toast.showError(result.text);
        return;
      }
      rememberActiveMachine(result.row.id);
      toast.showSuccess(result.text);
      onSaved(result.row);
      onClose();
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const register = (role: 'bt' | 'et') => {
    const set = (patch: Partial<QuickAddRegister>) => setCustom({ ...custom, [role]: { ...custom[role], ...patch } });
    const r = custom[role];
    return (
      <>
        <Field label={m(`quickAdd.${role}Slave`)}>
          <NumberInput name={`${role}.slaveId`} min={1} max={255} value={r.slaveId} onChange={(slaveId) => set({ slaveId: slaveId ?? 1 })} />
        </Field>
        <Field label={m(`quickAdd.${role}Function`)}>
          <ChoiceSelect name={`${role}.functionCode`} value={r.functionCode} choices={numberChoices([3, 4])} onChange={(functionCode) => set({ functionCode })} />
        </Field>
        <Field label={m(`quickAdd.${role}Address`)}>
          <NumberInput name={`${role}.address`} min={0} value={r.address} onChange={(address) => set({ address: address ?? 0 })} />
        </Field>
      </>
    );
  };

  const setP = (patch: Partial<Phidget>) => setPhidget({ ...phidget, ...patch });

  return (
    <Dialog title={texts.quickAddTitle} onCancel={onClose}>
      <form className="stack-form machine-dialog" onSubmit={(e) => { e.preventDefault(); void submit(); }}>
        <Field label={m('quickAdd.name')} hint={problem ? <span className="form-error">{problem}</span> : undefined}>
          <input name="name" placeholder={m('quickAdd.namePlaceholder')} value={name} onChange={(e) => setName(e.target.value)} />
        </Field>
        <Field label={m('quickAdd.preset')} hint={m(`presets.${preset}.description`)}>
          <select name="preset" value={preset} onChange={(e) => setPreset(e.target.value as RoasterPreset['value'])}>
            {presets.map((p) => <option key={p.value} value={p.value}>{m(`presets.${p.value}.label`)}</option>)}
          </select>
        </Field>
        {preset === 'custom' && (
          <div className="machine-grid" data-section="custom">
            <Field label={m('connection.baudRate')}>
              <ChoiceSelect name="baudRate" value={custom.baudRate} choices={numberChoices([9600, 19200, 38400, 57600, 115200])}
                onChange={(baudRate) => setCustom({ ...custom, baudRate })} />
            </Field>
            <Field label={m('connection.parity')}>
              <ChoiceSelect name="parity" value={custom.parity} choices={['None', 'Even', 'Odd'].map((v) => ({ value: v, label: v }))}
                onChange={(parity) => setCustom({ ...custom, parity: parity as MachineParity })} />
            </Field>
            <Field label={m('connection.stopBits')}>
              <ChoiceSelect name="stopBits" value={custom.stopBits} choices={numberChoices([1, 2])} onChange={(stopBits) => setCustom({ ...custom, stopBits })} />
            </Field>
            {register('bt')}
            {register('et')}
          </div>
        )}
        {preset === 'phidget' && (
          <div className="machine-grid" data-section="phidget">
            <Field label={m('phidget.serverIp')}>
              <input name="phidget.serverAddress" value={phidget.serverAddress} onChange={(e) => setP({ serverAddress: e.target.value })} />
            </Field>
            <Field label={m('phidget.serverPort')}>
              <NumberInput name="phidget.serverPort" min={1} max={65535} value={phidget.serverPort} onChange={(serverPort) => setP({ serverPort })} />
            </Field>
            <Field label={m('connection.samplingInterval')}>
              <NumberInput name="phidget.samplingInterval" min={100} max={5000} step={100} value={phidget.samplingInterval}
                onChange={(samplingInterval) => setP({ samplingInterval })} />
            </Field>
            <Field label={m('phidget.deviceType')}>
              <ChoiceSelect name="phidget.deviceType" value={phidget.deviceType}
                choices={[{ value: 'TMP1101', label: m('phidget.tmp1101') }, { value: 'Phidget1048', label: m('phidget.phidget1048') }, { value: 'TMP1200', label: m('phidget.tmp1200') }]}
                onChange={(deviceType) => setP({ deviceType: deviceType as PhidgetChannelSettings['deviceType'] })} />
            </Field>
            <Field label={m('phidget.thermocouple')}>
              <ChoiceSelect name="phidget.thermocoupleType" value={phidget.thermocoupleType} choices={['K', 'J', 'E', 'T'].map((v) => ({ value: v, label: v }))}
                onChange={(v) => setP({ thermocoupleType: v as PhidgetChannelSettings['thermocoupleType'] })} />
            </Field>
            <Field label={m('quickAdd.btChannel')}>
              <ChoiceSelect name="phidget.btChannel" value={phidget.btChannel} choices={numberChoices([0, 1, 2, 3])} onChange={(btChannel) => setP({ btChannel })} />
            </Field>
            <Field label={m('quickAdd.etChannel')}>
              <ChoiceSelect name="phidget.etChannel" value={phidget.etChannel} choices={numberChoices([0, 1, 2, 3])} onChange={(etChannel) => setP({ etChannel })} />
            </Field>
            <p className="form-hint">{m('phidget.reminder')}</p>
          </div>
        )}
        {serialPreset && ports.length > 0 && (
          <Field label={m('connection.serialPort')}>
            <select name="serialPort" value={serialPort} onChange={(e) => setSerialPort(e.target.value)}>
              <option value="">{m('connection.portChoose')}</option>
              {ports.map((port) => <option key={port} value={port}>{port}</option>)}
            </select>
          </Field>
        )}
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onClose}>{m('dialog.cancel')}</button>
          <button type="submit" className="button" disabled={busy}>{busy ? m('quickAdd.adding') : m('quickAdd.submit')}</button>
        </div>
      </form>
    </Dialog>
  );
}
