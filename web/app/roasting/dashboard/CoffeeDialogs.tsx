// The green-beans tab's coffee and blend dialogs, with the rules of the inventory module.
import { useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { Dialog } from '../../../frame/Dialog';
import { useT } from '../../../frame/i18n';
import { typedNumberOrNull } from '../../../frame/typed-number';
import { useInFlight } from '../../../frame/use-in-flight';
import { addComponent, blendProblem, blendTotal, coffeeProblem, readRatio, type BlendComponent, type BlendType } from '../../../inventory/blend-rules';
import { createCoffee, saveBlend, updateCoffee, type BlendRow, type CoffeeRow } from './coffee-records';

type Saved<T> = (row: T, warning?: string) => void;

function TextField({ name, label, value, onChange, inputMode }: { name: string; label: string; value: string; onChange: (value: string) => void; inputMode?: 'decimal' }) {
  return (
    <label className="field">
      <span className="field__label">{label}</span>
      <input name={name} value={value} inputMode={inputMode} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

export function CoffeeDialog({ client, userId, coffee, onClose, onSaved }: {
  client: SupabaseClient;
  userId: string;
  coffee: CoffeeRow | null;
  onClose: () => void;
  onSaved: Saved<CoffeeRow>;
}) {
  const t = useT();
  const b = (key: string) => t(`roasting.dashboard.beans.${key}`);
  const [fields, setFields] = useState({
    name: coffee?.name ?? '',
    country: coffee?.country ?? '',
    variety: coffee?.variety ?? '',
    process: coffee?.process ?? '',
    green: '',
    roasted: '',
  });
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, runOnce] = useInFlight();
  const set = (key: keyof typeof fields) => (value: string) => setFields((current) => ({ ...current, [key]: value }));

  const save = () =>
    runOnce(async () => {
      const greenKg = typedNumberOrNull(fields.green) ?? 0;
      const roastedKg = typedNumberOrNull(fields.roasted) ?? 0;
      const found = coffeeProblem(fields.name, greenKg, roastedKg);
      setProblem(found);
      if (found) return;
      const values = { name: fields.name, country: fields.country, variety: fields.variety, process: fields.process, greenKg, roastedKg };
      const result = coffee ? await updateCoffee(client, userId, coffee.id, values) : await createCoffee(client, userId, values);
      if (!result.ok) setProblem(result.message);
      else onSaved(result.row, result.warning);
    });

  return (
    <Dialog title={coffee ? b('coffeeDialogEdit') : b('coffeeDialogNew')} onCancel={onClose}>
      <form className="stack-form" data-testid="dash-coffee-dialog" onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <TextField name="name" label={b('name')} value={fields.name} onChange={set('name')} />
        <TextField name="country" label={b('country')} value={fields.country} onChange={set('country')} />
        <TextField name="variety" label={b('variety')} value={fields.variety} onChange={set('variety')} />
        <TextField name="process" label={b('process')} value={fields.process} onChange={set('process')} />
        {!coffee && (
          <>
            <TextField name="green" label={`${b('greenStock')} (kg)`} value={fields.green} onChange={set('green')} inputMode="decimal" />
            <TextField name="roasted" label={`${b('roastedStock')} (kg)`} value={fields.roasted} onChange={set('roasted')} inputMode="decimal" />
          </>
        )}
        {problem && <p className="form-error" role="alert">{problem}</p>}
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onClose}>{t('common.cancel')}</button>
          <button type="submit" className="button" disabled={busy}>{busy ? t('common.saving') : t('common.save')}</button>
        </div>
      </form>
    </Dialog>
  );
}

export function BlendDialog({ client, userId, blend, coffees, onClose, onSaved }: {
  client: SupabaseClient;
  userId: string;
  blend: BlendRow | null;
  coffees: readonly CoffeeRow[];
  onClose: () => void;
  onSaved: Saved<BlendRow>;
}) {
  const t = useT();
  const b = (key: string, values?: Record<string, string | number>) => t(`roasting.dashboard.beans.${key}`, values);
  const [name, setName] = useState(blend?.name ?? '');
  const [type, setType] = useState<BlendType>(blend?.blend_type ?? 'pre');
  const [components, setComponents] = useState<BlendComponent[]>(blend?.components ?? []);
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, runOnce] = useInFlight();

  const add = (id: string) => {
    const coffee = coffees.find((c) => c.id === id);
    if (!coffee) return;
    const added = addComponent(components, coffee);
    if (added.ok) setComponents(added.components);
    else setProblem(added.message);
  };
  const save = () =>
    runOnce(async () => {
      const found = blendProblem(name, components);
      setProblem(found);
      if (found) return;
      const result = await saveBlend(client, userId, blend?.id ?? null, { name, type, components });
      if (!result.ok) setProblem(result.message);
      else onSaved(result.row);
    });

  return (
    <Dialog title={blend ? b('blendDialogEdit') : b('blendDialogNew')} onCancel={onClose}>
      <form className="stack-form" data-testid="dash-blend-dialog" onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <TextField name="name" label={b('name')} value={name} onChange={setName} />
        <fieldset className="dash-modes">
          <legend>{b('type')}</legend>
          {(['pre', 'post'] as const).map((value) => (
            <label key={value}>
              <input type="radio" name="blend-type" checked={type === value} onChange={() => setType(value)} /> {b(value)}
            </label>
          ))}
        </fieldset>
        <select aria-label={b('addComponent')} value="" onChange={(e) => add(e.target.value)} data-testid="dash-blend-add">
          <option value="">{b('chooseCoffee')}</option>
          {coffees.map((coffee) => (
            <option key={coffee.id} value={coffee.id}>{coffee.name}</option>
          ))}
        </select>
        {components.map((component, index) => (
          <div key={component.coffeeId} className="dash-component">
            <span>{component.coffeeName}</span>
            <input
              aria-label={`${component.coffeeName} ${b('ratio')}`}
              inputMode="numeric"
              value={String(component.ratio)}
              onChange={(e) => setComponents(components.map((c, i) => (i === index ? { ...c, ratio: readRatio(e.target.value) } : c)))}
            />
            <button type="button" className="button button--secondary" onClick={() => setComponents(components.filter((_, i) => i !== index))}>{b('remove')}</button>
          </div>
        ))}
        {coffees.length === 0 && <p className="muted">{b('noSingleOrigin')}</p>}
        {coffees.length > 0 && coffees.every((coffee) => components.some((c) => c.coffeeId === coffee.id)) && <p className="muted">{b('allAdded')}</p>}
        <p className={blendTotal(components) === 100 ? 'dash-total--complete' : 'muted'} data-testid="dash-blend-total">
          {b('ratioTotal', { total: blendTotal(components) })}
          {blendTotal(components) !== 100 && ` ${b('ratioMust')}`}
        </p>
        {problem && <p className="form-error" role="alert">{problem}</p>}
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onClose}>{t('common.cancel')}</button>
          <button type="submit" className="button" disabled={busy}>{busy ? t('common.saving') : t('common.save')}</button>
        </div>
      </form>
    </Dialog>
  );
}
