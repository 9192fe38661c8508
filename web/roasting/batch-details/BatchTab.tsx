// The batch tab of the live screen: name, green coffee, lot, weights, cost and notes, plus the save button while
// idle. The live screen owns the form (it also goes into the recovery snapshot); this tab changes it only through
// `onChange` with updater functions, and keeps the automatic lot pick and charge fill running while mounted.
import { useEffect, useRef, type Dispatch, type MouseEvent, type SetStateAction } from 'react';
import { useLocation } from 'react-router';
import { trackFunnelEvent } from '../../frame/analytics';
import { isDesktopHost } from '../../frame/desktop-host';
import { LocaleLink, useT } from '../../frame/i18n';
import { guardedLocalStorage, type KeyValueStore } from '../../frame/storage';
import { useToast } from '../../frame/toasts';
import { WEIGHT_UNIT_LABELS } from '../../frame/weight';
import { useWeightUnit } from '../../frame/weight-unit';
import { formatWon } from '../../inventory/quantities';
import { productOf, readWeightMemory } from './weight-memory';
import { formatRoastTime } from '../events/phase-metrics';
import type { RoastEvent } from '../types';
import {
  chooseCoffee,
  chooseLot,
  clearAutoFill,
  displayedLogName,
  setLogName,
  setNotes,
  switchToList,
  switchToTypedBean,
  typeBeanName,
  typeInputAmount,
  typeOutputAmount,
  type BatchForm,
} from './batch-form';
import { amountErrors, type AmountError } from './amount-errors';
import { costBox, inputAmountMissing, productHistory, weightLossText, type CostBox } from './batch-figures';
import { coffeeIdFromQuery, type CoffeeEntry, type LotEntry } from './batch-lists';
import { fillCharge } from './charge-fill';
import { autoPickLot, usableLot } from './lot-pick';
import { saveBlockedBy } from './save-check';
import type { BatchLists } from './use-batch-lists';
import { trackOncePerPage, USAGE, type Track } from './usage-events';

export interface BatchTabProps {
  form: BatchForm;
  onChange: Dispatch<SetStateAction<BatchForm>>;
  lists: BatchLists;
  machineId: string | null;
  // The name the save writes into the weight memory (the profile's name); the id when absent.
  machineName?: string | null;
  events: readonly RoastEvent[];
  // Not recording and not monitoring: the save button shows.
  idle: boolean;
  // A roast is recording or waiting to be saved: links leaving the screen open in a new window.
  roastOpen?: boolean;
  signedIn: boolean;
  saving?: boolean;
  onSave: () => void;
  storage?: KeyValueStore;
  track?: Track;
}

const trackFunnel: Track = (event, params) => void trackFunnelEvent(event, params);

export function BatchTab(props: BatchTabProps) {
  const t = useT();
  const info = (key: string, values?: Record<string, string | number>) => t(`roastingLog.info.${key}`, values);
  const { form, onChange, lists } = props;
  const track = props.track ?? trackFunnel;
  const coffee = lists.coffees.find((c) => c.id === form.selectedCoffeeId);
  const lot = lists.lots.find((l) => l.id === form.selectedLotId);
  const { unit } = useWeightUnit();

  useAutomaticChoices(props, track);

  return (
    <div className="batch-tab stack-form">
      <label className="field">
        <span className="field__label">
          {info('logName')} <span className="muted">{info('logNameOptional')}</span>
        </span>
        <input
          type="text"
          name="logName"
          value={displayedLogName(form)}
          placeholder={info('logNamePlaceholder')}
          onChange={(e) => onChange((f) => setLogName(f, e.target.value))}
        />
      </label>
      <GreenBeanField {...props} coffee={coffee} info={info} />
      {coffee && <HistoryBox lists={lists} info={info} />}
      <LotField {...props} lot={lot} info={info} />
      <AmountFields {...props} info={info} />
      <CostBoxView box={costBox(coffee, lot, form.inputAmount, form.outputAmount, unit)} info={info} track={track} />
      <label className="field">
        <span className="field__label">{info('memo')}</span>
        <textarea name="notes" rows={3} value={form.notes} placeholder={info('memoPlaceholder')} onChange={(e) => onChange((f) => setNotes(f, e.target.value))} />
      </label>
      {props.idle && <SaveButton {...props} />}
    </div>
  );
}

type Info = (key: string, values?: Record<string, string | number>) => string;

function useAutomaticChoices(props: BatchTabProps, track: Track) {
  const { form, onChange, lists, machineId } = props;
  const { unit } = useWeightUnit();
  const { search } = useLocation();
  const storage = props.storage ?? guardedLocalStorage;
  const machine = props.machineName || machineId;

  const preselected = useRef(false);
  useEffect(() => {
    if (preselected.current || !lists.loaded) return;
    preselected.current = true;
    const wanted = lists.coffees.find((c) => c.id === coffeeIdFromQuery(search));
    if (wanted) onChange((f) => (f.selectedCoffeeId || f.useCustomBean ? f : chooseCoffee(f, wanted, lists.lots)));
    // Only the first load of the list preselects; later changes are the user's.
  }, [lists.loaded]);

  useEffect(() => {
    const next = autoPickLot(form, lists.coffees, lists.lots);
    if (next === form) return;
    onChange((f) => autoPickLot(f, lists.coffees, lists.lots));
    if (next.lotAutoPicked && next.selectedLotId !== form.selectedLotId) track(USAGE.lotAutopicked);
  }, [form.selectedCoffeeId, form.useCustomBean, lists.coffees, lists.lots]);

  const product = productOf(form.logName, form.beanName);
  useEffect(() => {
    const memory = readWeightMemory(storage);
    const next = fillCharge(form, machine, memory, unit);
    if (next === form) return;
    onChange((f) => fillCharge(f, machine, memory, unit));
    if (next.autoFillSource) track(USAGE.inputAutofilled, { source: next.autoFillSource });
  }, [machine, product, unit, form.inputUserSet, form.autoFillSource, form.inputAmount === '']);
}

// A link off the live screen; while a roast is open it opens beside it, so a click never leaves the roast behind.
// The desktop window hands new windows to the system browser, which cannot show the app's pages: there it asks first.
function LeavingLink({ to, roastOpen, children }: { to: string; roastOpen?: boolean; children: string }) {
  const t = useT();
  if (!roastOpen) return <LocaleLink to={to}>{children}</LocaleLink>;
  if (isDesktopHost()) {
    const ask = (event: MouseEvent) => {
      if (!window.confirm(t('roastingLog.info.leaveRoastConfirm'))) event.preventDefault();
    };
    return (
      <LocaleLink to={to} onClick={ask}>
        {children}
      </LocaleLink>
    );
  }
  return (
    <LocaleLink to={to} target="_blank" rel="noopener">
      {children}
    </LocaleLink>
  );
}

function GreenBeanField({ form, onChange, lists, coffee, info, roastOpen }: BatchTabProps & { coffee: CoffeeEntry | undefined; info: Info }) {
  const { fmtKg } = useWeightUnit();
  const pick = (id: string) => onChange((f) => chooseCoffee(f, lists.coffees.find((c) => c.id === id) ?? null, lists.lots));
  return (
    <div className="field">
      <label className="field__label" htmlFor="batch-green-bean">{info('greenBean')}</label>
      {form.useCustomBean ? (
        <>
          <input id="batch-green-bean" type="text" value={form.beanName} placeholder={info('greenBeanPlaceholder')} onChange={(e) => onChange((f) => typeBeanName(f, e.target.value))} />
          <button type="button" className="button button--small button--secondary" onClick={() => onChange(switchToList)}>
            {info('selectFromList')}
          </button>
        </>
      ) : (
        <>
          <select id="batch-green-bean" value={form.selectedCoffeeId ?? ''} onChange={(e) => pick(e.target.value)}>
            <option value="">{lists.coffees.length === 0 && lists.loaded ? info('noGreenBeans') : info('selectOptional')}</option>
            {lists.coffees.map((c) => (
              <option key={c.id} value={c.id}>
                {info('greenBeanStockOption', { name: c.name, country: c.country ? ` (${c.country})` : '', stock: fmtKg(c.green_stock) })}
              </option>
            ))}
          </select>
          <button type="button" className="button button--small button--secondary" onClick={() => onChange(switchToTypedBean)}>
            {info('directInput')}
          </button>
        </>
      )}
      {lists.loaded && lists.coffees.length === 0 && (
        <p className="field__hint" data-hint="register-bean">
          {info('registerBeanHint')} <LeavingLink to="/roasting?tab=beans" roastOpen={roastOpen}>{info('registerBeanCta')}</LeavingLink>
        </p>
      )}
      {coffee && !form.useCustomBean && (
        <dl className="facts" data-facts="coffee">
          <dt>{info('variety')}</dt>
          <dd>{coffee.variety || '-'}</dd>
          <dt>{info('process')}</dt>
          <dd>{coffee.process || '-'}</dd>
          <dt>{info('greenStock')}</dt>
          <dd>{fmtKg(coffee.green_stock)}</dd>
        </dl>
      )}
    </div>
  );
}

function HistoryBox({ lists, info }: { lists: BatchLists; info: Info }) {
  const history = productHistory(lists.history);
  if (!history) return null;
  return (
    <div className="notice" data-box="bean-history">
      <strong>{info('beanHistoryTitle', { count: history.count })}</strong>
      <ul>
        {history.firstCrackTime !== null && <li>{info('beanHistoryFirstCrack', { time: formatRoastTime(history.firstCrackTime) })}</li>}
        {history.inputTemp !== null && <li>{info('beanHistoryInputTemp', { temp: Math.round(history.inputTemp) })}</li>}
        {history.elapsedTime !== null && <li>{info('beanHistoryTotalTime', { time: formatRoastTime(history.elapsedTime) })}</li>}
      </ul>
    </div>
  );
}

function LotField({ form, onChange, lists, lot, info, roastOpen }: BatchTabProps & { lot: LotEntry | undefined; info: Info }) {
  const { fmtKg } = useWeightUnit();
  const lots = lists.lots.filter(usableLot);
  if (lots.length === 0) return null;
  const pick = (id: string) => onChange((f) => chooseLot(f, lots.find((l) => l.id === id) ?? null));
  return (
    <div className="field">
      <span className="field__label">
        <label htmlFor="batch-lot">{info('greenBeanLot')}</label> <LeavingLink to="/factory/inventory" roastOpen={roastOpen}>{info('manageLots')}</LeavingLink>
      </span>
      <select id="batch-lot" value={form.selectedLotId ?? ''} onChange={(e) => pick(e.target.value)}>
        <option value="">{info('selectNone')}</option>
        {lots.map((l) => (
          <option key={l.id} value={l.id}>
            {info('lotOption', {
              lotNumber: l.lot_number,
              beanName: l.bean_name,
              origin: l.origin ? ` (${l.origin})` : '',
              quantity: fmtKg(l.current_quantity_kg),
            })}
          </option>
        ))}
      </select>
      {lot && form.lotAutoPicked && <p className="field__hint" data-hint="lot-auto-picked">{info('lotAutoPicked')}</p>}
      {lot && <p className="field__hint">{info('lotDeductNote')}</p>}
    </div>
  );
}

function AmountFields({ form, onChange, info }: BatchTabProps & { info: Info }) {
  const t = useT();
  const { unit } = useWeightUnit();
  const label = WEIGHT_UNIT_LABELS[unit];
  const loss = weightLossText(form.inputAmount, form.outputAmount);
  const errors = amountErrors(form.inputAmount, form.outputAmount);
  const errorText = (error: AmountError) =>
    'label' in error ? t(`roastingLog.${error.key}`, { label: t(`roastingLog.amountLabel.${error.label}`) }) : info('outputAboveInput');
  return (
    <div className="form-grid">
      <div className="field">
        <label className="field__label" htmlFor="batch-input">{info('inputAmount', { unit: label })}</label>
        <input
          id="batch-input"
          type="text"
          inputMode="decimal"
          value={form.inputAmount}
          aria-invalid={errors.input !== null}
          aria-describedby={errors.input ? 'batch-input-error' : undefined}
          onChange={(e) => onChange((f) => typeInputAmount(f, e.target.value))}
        />
        {errors.input && <p id="batch-input-error" className="form-error" role="alert">{errorText(errors.input)}</p>}
        {form.autoFillSource && (
          <p className="field__hint" data-hint="auto-filled">
            {info(form.autoFillSource === 'product' ? 'inputAutoFilledProduct' : 'inputAutoFilledMachine')}{' '}
            <button type="button" className="button button--small button--secondary" onClick={() => onChange(clearAutoFill)}>
              {info('inputAutoFillClear')}
            </button>
          </p>
        )}
      </div>
      <div className="field">
        <label className="field__label" htmlFor="batch-output">
          {info('outputAmount', { unit: label })}
          {loss !== null && <span className="muted" data-figure="weight-loss"> {loss}</span>}
        </label>
        <input
          id="batch-output"
          type="text"
          inputMode="decimal"
          value={form.outputAmount}
          aria-invalid={errors.output !== null}
          aria-describedby={errors.output ? 'batch-output-error' : undefined}
          onChange={(e) => onChange((f) => typeOutputAmount(f, e.target.value))}
        />
        {errors.output && <p id="batch-output-error" className="form-error" role="alert">{errorText(errors.output)}</p>}
        {inputAmountMissing(form.inputAmount, form.outputAmount) && <p className="field__hint">{info('inputAmountMissing')}</p>}
      </div>
    </div>
  );
}

function CostBoxView({ box, info, track }: { box: CostBox; info: Info; track: Track }) {
  const shown = box.kind !== 'hidden';
  useEffect(() => {
    if (shown) trackOncePerPage(track, USAGE.costBoxShown);
  }, [shown, track]);
  if (box.kind === 'hidden') return null;
  if (box.kind === 'needsPrice') return <p className="notice" data-box="cost">{info('costNeedsPrice')}</p>;
  return (
    <div className="notice" data-box="cost">
      <strong>{info('costTitle')}</strong> <span className="muted">{info('costPriceFrom', { price: formatWon(box.pricePerKg) })}</span>
      <ul>
        <li>{info('costGreen', { value: formatWon(box.green) })}</li>
        <li>{box.roastedPerKg === null ? info('costNeedsOutput') : info('costRoasted', { value: formatWon(box.roastedPerKg) })}</li>
      </ul>
    </div>
  );
}

function SaveButton({ signedIn, events, saving, onSave }: BatchTabProps) {
  const t = useT();
  const { showWarning } = useToast();
  const save = () => {
    const blocked = saveBlockedBy(signedIn, events);
    if (blocked) showWarning(t(`roastingLog.${blocked}`));
    else onSave();
  };
  return (
    <button type="button" className="button" disabled={saving} onClick={save}>
      {t('roastingLog.controls.save')}
    </button>
  );
}
