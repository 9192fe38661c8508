// The batch tab's form: what the user typed or chose for the roast (these fields also go into the crash-recovery
// snapshot) and the bookkeeping of the automatic choices (charge-weight fill, lot pick). Every operation returns a
// new form; the live screen owns the state.
import type { WeightUnit } from '../../frame/weight';
import type { SnapshotForm } from '../session/recovery-snapshot';
import type { RoastSaveForm } from '../types';
import type { CoffeeEntry, LotEntry } from './batch-lists';

// Stands for "no name given": shown as an empty field, replaced by a generated name at save.
export const DEFAULT_LOG_NAME = '새 로스팅';

export type AutoFillSource = 'product' | 'machine';

export interface BatchForm {
  logName: string;
  useCustomBean: boolean;
  selectedCoffeeId: string | null;
  selectedLotId: string | null;
  selectedBeanId: string | null;
  beanName: string;
  // Both weights are text in the display unit.
  inputAmount: string;
  outputAmount: string;
  notes: string;
  // The charge weight was typed or set by the user: no automatic fill any more.
  inputUserSet: boolean;
  autoFillSource: AutoFillSource | null;
  lotAutoPicked: boolean;
  // The coffee whose lot the user cleared: never auto-picked for again.
  lotClearedForCoffeeId: string | null;
}

export const EMPTY_BATCH_FORM: BatchForm = {
  logName: DEFAULT_LOG_NAME,
  useCustomBean: false,
  selectedCoffeeId: null,
  selectedLotId: null,
  selectedBeanId: null,
  beanName: '',
  inputAmount: '',
  outputAmount: '',
  notes: '',
  inputUserSet: false,
  autoFillSource: null,
  lotAutoPicked: false,
  lotClearedForCoffeeId: null,
};

export type BatchSnapshotFields = Pick<
  SnapshotForm,
  | 'logName'
  | 'beanName'
  | 'selectedCoffeeId'
  | 'selectedLotId'
  | 'selectedBeanId'
  | 'useCustomBean'
  | 'inputAmount'
  | 'outputAmount'
  | 'notes'
>;

export function snapshotFields(form: BatchForm): BatchSnapshotFields {
  const { logName, beanName, selectedCoffeeId, selectedLotId, selectedBeanId, useCustomBean, inputAmount, outputAmount, notes } = form;
  return { logName, beanName, selectedCoffeeId, selectedLotId, selectedBeanId, useCustomBean, inputAmount, outputAmount, notes };
}

// A recovered roast keeps its lot and charge as they were: no automatic choice may replace them.
export function formFromSnapshot(fields: BatchSnapshotFields): BatchForm {
  return {
    ...EMPTY_BATCH_FORM,
    ...fields,
    logName: fields.logName || DEFAULT_LOG_NAME,
    inputUserSet: fields.inputAmount.trim() !== '',
  };
}

export function displayedLogName(form: BatchForm): string {
  return form.logName === DEFAULT_LOG_NAME ? '' : form.logName;
}

export function setLogName(form: BatchForm, text: string): BatchForm {
  return { ...form, logName: text === '' ? DEFAULT_LOG_NAME : text };
}

export function chooseCoffee(form: BatchForm, coffee: CoffeeEntry | null, lots: readonly LotEntry[]): BatchForm {
  const coffeeId = coffee?.id ?? null;
  const next: BatchForm = { ...form, selectedCoffeeId: coffeeId, beanName: coffee ? coffee.name : form.beanName };
  if (!form.selectedLotId || form.lotAutoPicked || coffeeId === form.selectedCoffeeId) return next;
  // A lot picked by hand survives a coffee change unless it belongs to another coffee.
  const lot = lots.find((l) => l.id === form.selectedLotId);
  if (lot?.coffee_id && lot.coffee_id !== coffeeId) return { ...next, selectedLotId: null, selectedBeanId: null };
  return next;
}

export function typeBeanName(form: BatchForm, name: string): BatchForm {
  return { ...form, beanName: name, selectedCoffeeId: null, selectedLotId: null, selectedBeanId: null, lotAutoPicked: false };
}

export function switchToTypedBean(form: BatchForm): BatchForm {
  return { ...form, useCustomBean: true };
}

export function switchToList(form: BatchForm): BatchForm {
  return { ...form, useCustomBean: false, selectedCoffeeId: null };
}

export function chooseLot(form: BatchForm, lot: LotEntry | null): BatchForm {
  if (!lot) {
    return { ...form, selectedLotId: null, lotAutoPicked: false, lotClearedForCoffeeId: form.selectedCoffeeId ?? form.lotClearedForCoffeeId };
  }
  return {
    ...form,
    selectedLotId: lot.id,
    selectedBeanId: lot.bean_id ?? null,
    beanName: form.beanName.trim() === '' ? lot.bean_name : form.beanName,
    lotAutoPicked: false,
  };
}

export function typeInputAmount(form: BatchForm, text: string): BatchForm {
  return { ...form, inputAmount: text, inputUserSet: true, autoFillSource: null };
}

// A roasting plan item's planned weight is the user's choice as much as a typed one.
export const applyPlannedWeight = typeInputAmount;

export function clearAutoFill(form: BatchForm): BatchForm {
  return { ...form, inputAmount: '', inputUserSet: true, autoFillSource: null };
}

export function typeOutputAmount(form: BatchForm, text: string): BatchForm {
  return { ...form, outputAmount: text };
}

export function setNotes(form: BatchForm, text: string): BatchForm {
  return { ...form, notes: text };
}

// The form as the roast save reads it.
export function saveForm(form: BatchForm, unit: WeightUnit): RoastSaveForm {
  return {
    logName: form.logName,
    beanName: form.beanName,
    beanTyped: form.useCustomBean,
    beanId: form.selectedBeanId,
    coffeeId: form.selectedCoffeeId,
    lotId: form.selectedLotId,
    inputAmount: form.inputAmount,
    outputAmount: form.outputAmount,
    unit,
    notes: form.notes,
  };
}
