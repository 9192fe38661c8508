// Filling the charge weight from the weight memory: the last charge on this machine for this product, else the
// last charge on this machine. A weight the user typed or cleared is never overwritten.
import { gramsTo, type WeightUnit } from '../../frame/weight';
import { weightMemoryKeys, type RememberedWeight } from './weight-memory';
import type { AutoFillSource, BatchForm } from './batch-form';

export interface ChargeMemory {
  grams: number;
  source: AutoFillSource;
}

const usable = (entry: RememberedWeight | undefined): entry is RememberedWeight =>
  entry !== undefined && entry !== null && Number.isFinite(Number(entry.g)) && Number(entry.g) > 0;

// `machine` is the name the save writes into the memory: the profile's name, else its id.
export function rememberedCharge(
  memory: Readonly<Record<string, RememberedWeight>>,
  machine: string,
  logName: string,
  beanName: string,
): ChargeMemory | null {
  const [productKey, machineKey] = weightMemoryKeys(machine, logName, beanName);
  // A key of the machine alone ends in "|"; the product key equals it when there is no product.
  if (productKey !== machineKey && usable(memory[productKey])) return { grams: Number(memory[productKey].g), source: 'product' };
  if (usable(memory[machineKey])) return { grams: Number(memory[machineKey].g), source: 'machine' };
  return null;
}

export function chargeText(grams: number, unit: WeightUnit): string {
  return String(Math.round(gramsTo(grams, unit) * 100) / 100);
}

export function fillCharge(
  form: BatchForm,
  machine: string | null,
  memory: Readonly<Record<string, RememberedWeight>>,
  unit: WeightUnit,
): BatchForm {
  if (!machine || form.inputUserSet) return form;
  const auto = form.autoFillSource !== null;
  if (form.inputAmount.trim() !== '' && !auto) return form;
  const found = rememberedCharge(memory, machine, form.logName, form.beanName);
  if (!found) return auto ? { ...form, inputAmount: '', autoFillSource: null } : form;
  const text = chargeText(found.grams, unit);
  if (text === form.inputAmount && found.source === form.autoFillSource) return form;
  return { ...form, inputAmount: text, autoFillSource: found.source };
}
