import { describe, expect, it } from 'vitest';
import {
  chooseLot,
  DEFAULT_LOG_NAME,
  displayedLogName,
  EMPTY_BATCH_FORM,
  formFromSnapshot,
  saveForm,
  setLogName,
  snapshotFields,
  switchToList,
  switchToTypedBean,
  typeBeanName,
} from './batch-form';
import { lotEntry } from './testing/entries';

describe('batch form', () => {
  it('stores a cleared name as the default and shows the default as empty', () => {
    const named = setLogName(EMPTY_BATCH_FORM, 'Guji light');
    expect(displayedLogName(named)).toBe('Guji light');
    const cleared = setLogName(named, '');
    expect(cleared.logName).toBe(DEFAULT_LOG_NAME);
    expect(displayedLogName(cleared)).toBe('');
  });

  it('takes bean id and, only when none is given, bean name from a chosen lot', () => {
    const lot = lotEntry({ id: 'l1', bean_id: 'b1', bean_name: 'Kenya AA' });
    expect(chooseLot(EMPTY_BATCH_FORM, lot)).toMatchObject({ selectedLotId: 'l1', selectedBeanId: 'b1', beanName: 'Kenya AA' });
    expect(chooseLot({ ...EMPTY_BATCH_FORM, beanName: 'My Kenya' }, lot).beanName).toBe('My Kenya');
  });

  it('switching back to the list clears the coffee but keeps the typed name until a coffee is chosen', () => {
    const typed = typeBeanName(switchToTypedBean({ ...EMPTY_BATCH_FORM, selectedCoffeeId: 'c1' }), 'Geisha');
    expect(switchToList(typed)).toMatchObject({ useCustomBean: false, selectedCoffeeId: null, beanName: 'Geisha' });
  });

  it('round-trips through the recovery snapshot, keeping a recovered charge from being refilled', () => {
    const form = { ...EMPTY_BATCH_FORM, logName: 'Guji', selectedCoffeeId: 'c1', selectedLotId: 'l1', inputAmount: '1000', notes: 'n' };
    const back = formFromSnapshot(snapshotFields(form));
    expect(snapshotFields(back)).toEqual(snapshotFields(form));
    expect(back.inputUserSet).toBe(true);
    expect(formFromSnapshot({ ...snapshotFields(EMPTY_BATCH_FORM), logName: '' })).toEqual(EMPTY_BATCH_FORM);
  });

  it('hands the save a typed bean as typed', () => {
    const typed = typeBeanName(switchToTypedBean(EMPTY_BATCH_FORM), 'Geisha');
    expect(saveForm({ ...typed, inputAmount: '1.2' }, 'kg')).toMatchObject({
      beanName: 'Geisha', beanTyped: true, coffeeId: null, lotId: null, inputAmount: '1.2', unit: 'kg',
    });
  });
});
