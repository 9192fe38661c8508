// The machine dialog of the roasting dashboard: a new machine or an existing one, from a preset or a catalogue
// model, saved through the machine store. The form's rules live in machine-form; this only wires them.
import { useRef, useState } from 'react';
import { trackFunnelEvent } from '../../frame/analytics';
import { createClient } from '../../frame/cloud';
import { Dialog } from '../../frame/Dialog';
import { Field } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';
import { useToast } from '../../frame/toasts';
import { CATALOG_BRANDS, getCatalogModel, isConnectable } from '../../roaster/catalog';
import { chooseBrand, chooseModel, formFromRow, modelNotice, modelsForBrand, newMachineForm, rowFromForm, type MachineForm } from '../machine-form';
import { formProblems, type FormProblem } from '../form-problems';
import type { MachineRow } from '../machine-record';
import { registerMachine, updateMachine } from '../machine-store';
import { getFilteredPresets } from '../presets';
import { ChannelFields } from './ChannelFields';
import { ConnectionFields } from './ConnectionFields';
import { ExtraChannelsTable } from './ExtraChannelsTable';
import { GiesenPanel } from './GiesenPanel';
import { ChoiceSelect } from './inputs';
import { PhidgetFields } from './PhidgetFields';
import { useMachineDelete } from './use-machine-delete';
import { useMachineTexts } from './use-machine-texts';
import './machine-dialogs.css';

export interface MachineDialogProps {
  open: boolean;
  onClose: () => void;
  userId: string;
  isAdmin?: boolean;
  // Editing when given, a new machine otherwise.
  machine?: MachineRow | null;
  // A new machine's starting form (e.g. the dashboard's simulation start); an empty form when absent.
  initialForm?: MachineForm;
  // How many machines the user has now: the registration event tells whether this is the first.
  machineCount: number;
  onSaved: (row: MachineRow, created: boolean) => void;
  // Offers deleting an edited machine when given.
  onDeleted?: (id: string) => void;
  // The live screen's preview of a chosen catalogue model; its button shows only when given.
  onPreview?: (form: MachineForm) => void;
  onConnectTrouble?: (kind: 'no_port') => void;
}

const PRESET_CHOICES = ['simulation', 'autonics', 'custom'] as const;
const BRAND_OF_PRESET: Record<string, string> = { giesen: 'Giesen', phidget: 'Phidget', 'easyster-smart': 'Easyster' };

export function brandChoice(form: MachineForm): string {
  return form.catalogBrand ?? BRAND_OF_PRESET[form.preset] ?? form.preset;
}

export function MachineDialog(props: MachineDialogProps) {
  if (!props.open) return null;
  return <MachineDialogBody {...props} />;
}

function MachineDialogBody({ onClose, userId, isAdmin = false, machine, initialForm, machineCount, onSaved, onDeleted, onPreview, onConnectTrouble }: MachineDialogProps) {
  const t = useT();
  const texts = useMachineTexts();
  const toast = useToast();
  const m = (key: string, values?: Record<string, string | number>) => t(`machines.${key}`, values);
  const [form, setForm] = useState<MachineForm>(() => (machine ? formFromRow(machine) : initialForm ?? newMachineForm()));
  const [busy, setBusy] = useState(false);
  const [problems, setProblems] = useState<FormProblem[]>([]);
  const invalid = new Set(problems.map((p) => p.field));
  const problemText = (p: FormProblem) =>
    p.kind === 'ipRequired'
      ? m('form.ipRequired')
      : m(`form.${p.kind}`, { label: 'role' in p ? t(`machines.channels.${p.role}`) : p.extraLabel });
  const running = useRef(false);
  const remove = useMachineDelete(userId);
  const editing = !!machine;

  const presets = getFilteredPresets(isAdmin).filter((p) => (PRESET_CHOICES as readonly string[]).includes(p.value));
  const brand = brandChoice(form);
  const models = form.catalogBrand ? modelsForBrand(form.catalogBrand) : [];
  const model = form.catalogBrand && form.catalogModel ? getCatalogModel(form.catalogBrand, form.catalogModel) : undefined;
  const notice = model ? modelNotice(model) : null;
  const phidget = form.preset === 'phidget';
  const giesen = form.preset === 'giesen';

  const save = async () => {
    if (running.current) return;
    if (!form.name.trim()) {
      toast.showWarning(texts.aliasRequired);
      return;
    }
    const found = formProblems(form);
    setProblems(found);
    if (found.length > 0) return;
    running.current = true;
    setBusy(true);
    try {
      const row = rowFromForm(form);
      const result = machine
        ? await updateMachine(createClient(), userId, machine.id, row, texts)
        : await registerMachine(createClient(), userId, row, { first: machineCount === 0, track: trackFunnelEvent, texts });
      if (!result.ok) {
        toast.showError(result.text);
        return;
      }
      toast.showSuccess(result.text);
      onSaved(result.row, !machine);
      onClose();
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  const deleteThis = async () => {
    if (!machine || !onDeleted) return;
    if (await remove(machine.id)) {
      onDeleted(machine.id);
      onClose();
    }
  };

  return (
    <Dialog wide title={editing ? texts.editTitle : texts.newTitle} onCancel={onClose}>
      <form className="stack-form machine-dialog" noValidate onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <Field label={m('dialog.alias')}>
          <input name="name" placeholder={m('dialog.aliasPlaceholder')} value={form.name} onChange={(e) => setForm({ ...form, name: e.target.value })} />
        </Field>
        <Field label={m('dialog.brand')} hint={PRESET_CHOICES.includes(form.preset as never) ? m(`presets.${form.preset}.description`) : undefined}>
          <select name="brand" value={brand} onChange={(e) => setForm(chooseBrand(form, e.target.value))}>
            {presets.map((p) => <option key={p.value} value={p.value}>{m(`presets.${p.value}.label`)}</option>)}
            <optgroup label={m('dialog.catalogGroup', { count: CATALOG_BRANDS.length })}>
              {CATALOG_BRANDS.map((b) => <option key={b} value={b}>{b}</option>)}
            </optgroup>
          </select>
        </Field>
        {giesen || phidget || form.preset === 'easyster-smart' ? <p className="form-hint">{m(`presets.${form.preset}.description`)}</p> : null}
        {form.catalogBrand && models.length > 0 && (
          <Field label={m('dialog.model')}>
            <select name="model" value={form.catalogModel ?? ''} onChange={(e) => setForm(chooseModel(form, form.catalogBrand!, e.target.value))}>
              <option value="" disabled>{m('dialog.modelChoose')}</option>
              {models.map((mo) => (
                <option key={mo.model} value={mo.model}>
                  {isConnectable(mo) ? mo.label : `${mo.label} — ${m('dialog.notReady')}`}
                </option>
              ))}
            </select>
          </Field>
        )}
        {notice && (
          <p className="notice" data-notice={notice}>
            {notice === 'bridge-model' ? texts.modelBridge : notice === 'auto-filled' ? texts.modelAutoFilled : texts.modelNotReady}
          </p>
        )}
        {model && onPreview && (
          <div className="button-row machine-section__actions">
            <button type="button" className="button button--secondary" name="preview" onClick={() => onPreview(form)}>{m('dialog.preview')}</button>
          </div>
        )}
        {giesen && <GiesenPanel form={form} onChange={setForm} />}
        <Field label={m('dialog.tempUnit')}>
          <ChoiceSelect name="tempUnit" value={form.tempUnit}
            choices={[{ value: 'C', label: m('dialog.celsius') }, { value: 'F', label: m('dialog.fahrenheit') }]}
            onChange={(tempUnit) => setForm({ ...form, tempUnit: tempUnit as MachineForm['tempUnit'] })} />
        </Field>
        {phidget ? (
          <PhidgetFields form={form} onChange={setForm} />
        ) : (
          <>
            <ConnectionFields form={form} onChange={setForm} onConnectTrouble={onConnectTrouble} showAddress={!giesen} invalid={invalid} />
            <ChannelFields form={form} onChange={setForm} invalid={invalid} />
            {!giesen && <ExtraChannelsTable form={form} onChange={setForm} invalid={invalid} />}
          </>
        )}
        {problems.length > 0 && (
          <div className="form-problems" role="alert">
            <p>{m('form.title')}</p>
            <ul>
              {problems.map((p) => <li key={p.field} data-field={p.field}>{problemText(p)}</li>)}
            </ul>
          </div>
        )}
        <div className="button-row">
          {editing && onDeleted && (
            <button type="button" className="button button--danger-outline machine-dialog__delete" name="delete" onClick={() => void deleteThis()}>
              {m('dialog.delete')}
            </button>
          )}
          <button type="button" className="button button--secondary" onClick={onClose}>{m('dialog.cancel')}</button>
          <button type="submit" className="button" disabled={busy}>
            {busy ? m('dialog.saving') : m(editing ? 'dialog.update' : 'dialog.save')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
