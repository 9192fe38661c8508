// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { useLocation } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../../frame/messages';
import type { KeyValueStore } from '../../frame/storage';
import { rememberWeight } from './weight-memory';
import type { RoastEvent } from '../types';
import { EMPTY_BATCH_FORM, type BatchForm } from './batch-form';
import { BatchTab, type BatchTabProps } from './BatchTab';
import { coffeeEntry, lotEntry } from './testing/entries';
import { renderOnScreen } from './testing/render';
import type { BatchLists } from './use-batch-lists';

const ko = (key: string, values?: Record<string, string | number>) => translate('ko', `roastingLog.${key}`, values);

const LISTS: BatchLists = {
  loaded: true,
  coffees: [
    coffeeEntry({ id: 'c1', name: 'Ethiopia Guji', country: 'Ethiopia', green_stock: 12.5, price: 12000 }),
    coffeeEntry({ id: 'c2', name: 'Kenya AA' }),
  ],
  lots: [
    lotEntry({ id: 'mar', lot_number: 'LOT240301-001', coffee_id: 'c1', arrival_date: '2024-03-01' }),
    lotEntry({ id: 'feb', lot_number: 'LOT240201-001', coffee_id: 'c1', arrival_date: '2024-02-01' }),
    lotEntry({ id: 'empty', lot_number: 'LOT230101-001', coffee_id: 'c1', arrival_date: '2023-01-01', current_quantity_kg: 0 }),
  ],
  history: [],
};

function memoryStore(): KeyValueStore {
  const items = new Map<string, string>();
  return { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v), removeItem: (k) => void items.delete(k) };
}

let current: BatchForm = EMPTY_BATCH_FORM;

function Harness({ initial = EMPTY_BATCH_FORM, ...props }: Partial<BatchTabProps> & { initial?: BatchForm }) {
  const [form, setForm] = useState(initial);
  current = form;
  return (
    <BatchTab form={form} onChange={setForm} lists={LISTS} machineId={null} events={[]} idle signedIn onSave={() => {}} track={() => {}} storage={memoryStore()} {...props} />
  );
}

const beanSelect = () => document.getElementById('batch-green-bean') as HTMLSelectElement;
const lotSelect = () => document.getElementById('batch-lot') as HTMLSelectElement;
const chargeField = () => document.getElementById('batch-input') as HTMLInputElement;

afterEach(cleanup);

describe('BatchTab', () => {
  it('preselects the coffee of the address, picks its oldest lot, and drops both when a bean name is typed', () => {
    const track = vi.fn();
    renderOnScreen(<Harness track={track} />, '/ko/roasting/new-log?coffeeId=c1');
    expect(beanSelect().value).toBe('c1');
    expect(lotSelect().value).toBe('feb');
    expect(screen.getByText(ko('info.lotAutoPicked'))).toBeTruthy();
    expect(track).toHaveBeenCalledWith('lot_autopicked');
    expect([...lotSelect().options].map((o) => o.value)).toEqual(['', 'mar', 'feb']);
    expect(within(beanSelect()).getByText('Ethiopia Guji (Ethiopia) · 재고 12,500g')).toBeTruthy();

    fireEvent.click(screen.getByText(ko('info.directInput')));
    fireEvent.change(screen.getByPlaceholderText(ko('info.greenBeanPlaceholder')), { target: { value: 'Panama Geisha' } });
    expect(current).toMatchObject({ beanName: 'Panama Geisha', selectedCoffeeId: null, selectedLotId: null, selectedBeanId: null });
    expect(lotSelect().value).toBe('');
    expect(screen.queryByText(ko('info.lotAutoPicked'))).toBeNull();
  });

  it('fills the charge from the weight memory until the user clears it', () => {
    const storage = memoryStore();
    rememberWeight(storage, 'Roaster 1', 'Ethiopia Guji', '', 1000, 1);
    const track = vi.fn();
    renderOnScreen(
      <Harness initial={{ ...EMPTY_BATCH_FORM, logName: 'Ethiopia Guji' }} machineId="m1" machineName="Roaster 1" storage={storage} track={track} />,
    );
    expect(chargeField().value).toBe('1000');
    expect(screen.getByText(ko('info.inputAutoFilledProduct'))).toBeTruthy();
    expect(track).toHaveBeenCalledWith('input_autofilled', { source: 'product' });

    fireEvent.click(screen.getByText(ko('info.inputAutoFillClear')));
    expect(chargeField().value).toBe('');
    expect(screen.queryByText(ko('info.inputAutoFilledProduct'))).toBeNull();
    fireEvent.change(screen.getByPlaceholderText(ko('info.logNamePlaceholder')), { target: { value: 'Kenya AA' } });
    expect(chargeField().value).toBe('');
    expect(current.inputUserSet).toBe(true);
  });

  it('shows weight loss and the cost of the chosen coffee', () => {
    renderOnScreen(<Harness />);
    fireEvent.change(beanSelect(), { target: { value: 'c1' } });
    fireEvent.change(chargeField(), { target: { value: '1000' } });
    expect(screen.getByText(ko('info.costNeedsOutput'))).toBeTruthy();
    fireEvent.change(document.getElementById('batch-output')!, { target: { value: '850' } });
    expect(screen.getByText('-15.0%', { exact: false })).toBeTruthy();
    expect(screen.getByText(ko('info.costGreen', { value: '₩12,000' }))).toBeTruthy();
    expect(screen.getByText(ko('info.costRoasted', { value: '₩14,118' }))).toBeTruthy();
  });

  const charge: RoastEvent = { time: 0, label: 'Charge', color: '#22c55e' };
  it.each([
    { signedIn: false, events: [charge], toast: 'toast.loginRequired' },
    { signedIn: true, events: [], toast: 'toast.chargeBeforeSave' },
    { signedIn: true, events: [charge], toast: null },
  ])('save while idle: signed in $signedIn, $events.length events', async ({ signedIn, events, toast }) => {
    const onSave = vi.fn();
    renderOnScreen(<Harness signedIn={signedIn} events={events} onSave={onSave} />);
    await act(async () => fireEvent.click(screen.getByText(translate('ko', 'roastingLog.controls.save'))));
    expect(onSave).toHaveBeenCalledTimes(toast ? 0 : 1);
    if (toast) expect(screen.getByText(ko(toast))).toBeTruthy();
  });

  it('has no save button while a roast runs', () => {
    renderOnScreen(<Harness idle={false} />);
    expect(screen.queryByText(translate('ko', 'roastingLog.controls.save'))).toBeNull();
  });

  it('without coffees offers to register one and hides the lot field', () => {
    renderOnScreen(<Harness lists={{ loaded: true, coffees: [], lots: [], history: [] }} />);
    expect(beanSelect().options[0].text).toBe(ko('info.noGreenBeans'));
    expect(screen.getByText(ko('info.registerBeanCta')).getAttribute('href')).toBe('/ko/roasting?tab=beans');
    expect(screen.getByText(ko('info.registerBeanCta')).getAttribute('target')).toBeNull();
    expect(lotSelect()).toBeNull();
  });

  it('opens the register link beside the screen while a roast is open, so the roast stays', () => {
    renderOnScreen(<Harness roastOpen idle={false} lists={{ loaded: true, coffees: [], lots: [], history: [] }} />);
    const link = screen.getByText(ko('info.registerBeanCta'));
    expect([link.getAttribute('target'), link.getAttribute('rel')]).toEqual(['_blank', 'noopener']);
  });

  it('in the desktop window asks before leaving an open roast, and stays when told no', () => {
    vi.stubGlobal('__DESKTOP_HOST__', { invoke: async () => null });
    const confirm = vi.spyOn(window, 'confirm');
    function Where() {
      return <output data-testid="where">{useLocation().pathname}</output>;
    }
    try {
      renderOnScreen(
        <>
          <Harness roastOpen idle={false} lists={{ loaded: true, coffees: [], lots: [], history: [] }} />
          <Where />
        </>,
      );
      const link = screen.getByText(ko('info.registerBeanCta'));
      expect(link.getAttribute('target')).toBeNull();
      confirm.mockReturnValueOnce(false);
      fireEvent.click(link);
      expect(screen.getByTestId('where').textContent).toBe('/ko/roasting/new-log');
      confirm.mockReturnValueOnce(true);
      fireEvent.click(link);
      expect(screen.getByTestId('where').textContent).toBe('/ko/roasting');
      expect(confirm).toHaveBeenCalledWith(ko('info.leaveRoastConfirm'));
    } finally {
      confirm.mockRestore();
      vi.unstubAllGlobals();
    }
  });

  it('says at the field why a weight is refused, and takes grouped thousands', () => {
    renderOnScreen(<Harness />);
    fireEvent.change(chargeField(), { target: { value: '1,000' } });
    fireEvent.change(document.getElementById('batch-output')!, { target: { value: '1,200' } });
    expect(screen.getByRole('alert').textContent).toBe(ko('info.outputAboveInput'));
    expect(screen.getByText('+20.0%', { exact: false })).toBeTruthy();
    fireEvent.change(chargeField(), { target: { value: '1.0.0' } });
    expect(screen.getByRole('alert').textContent).toBe(ko('toast.amountInvalidNumber', { label: ko('amountLabel.input') }));
  });
});
