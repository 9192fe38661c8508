// Developer page /dev/roast-save: replay a recorded roast, pick the coffee, lot and weights, and save it through
// the page's save path; the offline queue, the sync button and every notice stay in view.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { createClient } from '../../../frame/cloud';
import { useLocale, useT } from '../../../frame/i18n';
import { useToast } from '../../../frame/toasts';
import { RoastSaveHarness, type HarnessForm, type HarnessState, type RoastSaveHarnessDriver } from './roast-save-harness';

declare global {
  interface Window {
    __cremaRoastSaveHarness?: RoastSaveHarnessDriver;
  }
}

interface Choice {
  id: string;
  label: string;
  coffeeId?: string | null;
}

function useHarness(): RoastSaveHarness | null {
  const locale = useLocale();
  const toast = useToast();
  const [harness, setHarness] = useState<RoastSaveHarness | null>(null);
  useEffect(() => {
    const made = new RoastSaveHarness(locale, (notice) => toast.showToast(notice.text, notice.level));
    const close = made.open();
    window.__cremaRoastSaveHarness = made.asDriver();
    setHarness(made);
    return () => {
      delete window.__cremaRoastSaveHarness;
      close();
    };
  }, [locale, toast]);
  return harness;
}

function useChoices(): { coffees: Choice[]; lots: Choice[] } {
  const [choices, setChoices] = useState<{ coffees: Choice[]; lots: Choice[] }>({ coffees: [], lots: [] });
  useEffect(() => {
    const client = createClient();
    void Promise.all([
      client.from('coffees').select('id, name').order('name'),
      client.from('green_bean_lots').select('id, lot_number, coffee_id').order('lot_number'),
    ]).then(([coffees, lots]) =>
      setChoices({
        coffees: (coffees.data ?? []).map((c) => ({ id: String(c.id), label: String(c.name) })),
        lots: (lots.data ?? []).map((l) => ({ id: String(l.id), label: String(l.lot_number), coffeeId: l.coffee_id as string | null })),
      }),
    );
  }, []);
  return choices;
}

export function RoastSaveHarnessPage() {
  const t = useT();
  const harness = useHarness();
  return (
    <main className="page">
      <h1>{t('devRoastSave.title')}</h1>
      <p className="muted">{t('devRoastSave.lead')}</p>
      {harness && <HarnessControls harness={harness} />}
    </main>
  );
}

function HarnessControls({ harness }: { harness: RoastSaveHarness }) {
  const t = useT();
  const state = useSyncExternalStore(harness.subscribe, harness.getSnapshot);
  const { coffees, lots } = useChoices();
  const field = (name: keyof HarnessForm) => ({
    name,
    value: state.form[name],
    onChange: (e: { target: { value: string } }) => harness.setForm({ [name]: e.target.value }),
  });
  const pickCoffee = (id: string) =>
    harness.setForm({ coffeeId: id, lotId: '', beanName: coffees.find((c) => c.id === id)?.label ?? state.form.beanName });

  return (
    <>
      <section className="card" data-phase={state.phase}>
        <div className="button-row">
          <button type="button" className="button button--secondary" disabled={state.saving} onClick={() => void harness.load()}>
            {t('devRoastSave.load')}
          </button>
          <button type="button" className="button button--secondary" onClick={() => harness.recover()}>
            {t('devRoastSave.recover')}
          </button>
        </div>
        <p data-field="roast">
          {state.phase === 'ending' ? t('devRoastSave.loaded', { samples: state.samples }) : t('devRoastSave.noRoast')}
        </p>
      </section>
      <section className="card">
        <label>
          {t('devRoastSave.coffee')}
          <select name="coffeeId" value={state.form.coffeeId} onChange={(e) => pickCoffee(e.target.value)}>
            <option value="">—</option>
            {coffees.map((c) => <option key={c.id} value={c.id}>{c.label}</option>)}
          </select>
        </label>
        <label>
          {t('devRoastSave.lot')}
          <select {...field('lotId')}>
            <option value="">—</option>
            {lots.filter((l) => l.coffeeId === state.form.coffeeId).map((l) => <option key={l.id} value={l.id}>{l.label}</option>)}
          </select>
        </label>
        <label>{t('devRoastSave.beanName')}<input {...field('beanName')} /></label>
        <label>{t('devRoastSave.logName')}<input {...field('logName')} /></label>
        <label>{t('devRoastSave.inputGrams')}<input inputMode="decimal" {...field('inputAmount')} /></label>
        <label>{t('devRoastSave.outputGrams')}<input inputMode="decimal" {...field('outputAmount')} /></label>
        <div className="button-row">
          <button type="button" className="button" disabled={state.phase !== 'ending' || state.saving} onClick={() => void harness.save()}>
            {t('devRoastSave.save')}
          </button>
          <button type="button" className="button button--secondary" disabled={state.syncing} onClick={() => void harness.sync()}>
            {t('devRoastSave.syncNow')}
          </button>
        </div>
      </section>
      <HarnessStatus state={state} />
    </>
  );
}

function HarnessStatus({ state }: { state: HarnessState }) {
  const t = useT();
  return (
    <section className="card">
      <p data-field="pending">{t('devRoastSave.pending', { count: state.pending })}</p>
      <ol data-field="notices">
        {state.notices.map((notice, index) => (
          <li key={index} data-level={notice.level} style={{ whiteSpace: 'pre-line' }}>
            {notice.text}
          </li>
        ))}
      </ol>
    </section>
  );
}
