import { describe, expect, it } from 'vitest';
import { chooseCoffee, chooseLot, EMPTY_BATCH_FORM, switchToTypedBean, typeBeanName, type BatchForm } from './batch-form';
import type { LotEntry } from './batch-lists';
import { autoPickLot, pickLotFor } from './lot-pick';
import { coffeeEntry, lotEntry } from './testing/entries';

const GUJI = coffeeEntry({ id: 'c1', name: 'Ethiopia Guji' });

describe('pickLotFor', () => {
  const cases: { name: string; coffee?: Parameters<typeof coffeeEntry>[0]; lots: LotEntry[]; picked: string | null }[] = [
    {
      name: 'oldest arrival of the coffee first',
      lots: [
        lotEntry({ id: 'march', coffee_id: 'c1', arrival_date: '2024-03-01' }),
        lotEntry({ id: 'feb', coffee_id: 'c1', arrival_date: '2024-02-01' }),
      ],
      picked: 'feb',
    },
    {
      name: 'purchase date stands in for a missing arrival; no date sorts last',
      lots: [
        lotEntry({ id: 'undated', coffee_id: 'c1' }),
        lotEntry({ id: 'bought', coffee_id: 'c1', purchase_date: '2024-05-01' }),
        lotEntry({ id: 'arrived', coffee_id: 'c1', arrival_date: '2024-06-01', purchase_date: '2024-01-01' }),
      ],
      picked: 'bought',
    },
    {
      name: "the coffee's own lot wins over an older one",
      coffee: { id: 'c1', green_bean_lot_id: 'own' },
      lots: [lotEntry({ id: 'old', coffee_id: 'c1', arrival_date: '2023-01-01' }), lotEntry({ id: 'own', arrival_date: '2024-09-01' })],
      picked: 'own',
    },
    {
      name: 'an empty own lot is passed over',
      coffee: { id: 'c1', green_bean_lot_id: 'own' },
      lots: [lotEntry({ id: 'own', coffee_id: 'c1', current_quantity_kg: 0 }), lotEntry({ id: 'next', coffee_id: 'c1' })],
      picked: 'next',
    },
    {
      name: 'quantity 0 and inactive lots are never picked',
      lots: [
        lotEntry({ id: 'empty', coffee_id: 'c1', current_quantity_kg: 0, arrival_date: '2020-01-01' }),
        lotEntry({ id: 'gone', coffee_id: 'c1', status: 'depleted', arrival_date: '2020-01-01' }),
      ],
      picked: null,
    },
    {
      name: 'an empty status counts as active',
      lots: [lotEntry({ id: 'blank', coffee_id: 'c1', status: '' })],
      picked: 'blank',
    },
    {
      name: 'same bean name, spacing, case and composition aside',
      lots: [
        lotEntry({ id: 'named', bean_name: '  ETHIOPIA   guji ', arrival_date: '2024-02-01' }),
        lotEntry({ id: 'older-other-coffee', bean_name: 'Ethiopia Guji', coffee_id: 'c9', arrival_date: '2023-01-01' }),
        lotEntry({ id: 'other-bean', bean_name: 'Kenya AA', arrival_date: '2022-01-01' }),
      ],
      picked: 'named',
    },
    {
      name: 'Korean names match in either Unicode form',
      coffee: { id: 'c1', name: '에티오피아 구지' },
      lots: [lotEntry({ id: 'decomposed', bean_name: '에티오피아 구지'.normalize('NFD') })],
      picked: 'decomposed',
    },
    {
      name: "a linked lot wins over an older lot matched by name",
      lots: [
        lotEntry({ id: 'by-name', arrival_date: '2020-01-01' }),
        lotEntry({ id: 'linked', coffee_id: 'c1', arrival_date: '2024-01-01' }),
      ],
      picked: 'linked',
    },
  ];
  it.each(cases)('$name', ({ coffee, lots, picked }) => {
    expect(pickLotFor(coffeeEntry({ ...GUJI, ...coffee }), lots)?.id ?? null).toBe(picked);
  });
});

describe('autoPickLot over a session of choices', () => {
  const KENYA = coffeeEntry({ id: 'c2', name: 'Kenya AA' });
  const coffees = [GUJI, KENYA];
  const lots = [
    lotEntry({ id: 'guji-mar', coffee_id: 'c1', bean_id: 'b1', arrival_date: '2024-03-01' }),
    lotEntry({ id: 'guji-feb', coffee_id: 'c1', bean_id: 'b1', arrival_date: '2024-02-01' }),
    lotEntry({ id: 'kenya', coffee_id: 'c2', bean_id: 'b2', bean_name: 'Kenya AA' }),
    lotEntry({ id: 'loose', bean_name: 'Brazil' }),
  ];
  const choose = (form: BatchForm, id: string | null) =>
    autoPickLot(chooseCoffee(form, coffees.find((c) => c.id === id) ?? null, lots), coffees, lots);

  it('picks the February lot and its bean for the chosen coffee', () => {
    const form = choose(EMPTY_BATCH_FORM, 'c1');
    expect(form).toMatchObject({ selectedLotId: 'guji-feb', selectedBeanId: 'b1', lotAutoPicked: true, beanName: 'Ethiopia Guji' });
    expect(autoPickLot(form, coffees, lots)).toBe(form);
  });

  it('re-picks when the coffee changes, and undoes the pick without a coffee or in typed mode', () => {
    const guji = choose(EMPTY_BATCH_FORM, 'c1');
    expect(choose(guji, 'c2')).toMatchObject({ selectedLotId: 'kenya', selectedBeanId: 'b2' });
    expect(choose(guji, null)).toMatchObject({ selectedLotId: null, selectedBeanId: null, lotAutoPicked: false });
    expect(autoPickLot(switchToTypedBean(guji), coffees, lots)).toMatchObject({ selectedLotId: null, lotAutoPicked: false });
  });

  it('never picks again for a coffee whose lot the user cleared', () => {
    const cleared = autoPickLot(chooseLot(choose(EMPTY_BATCH_FORM, 'c1'), null), coffees, lots);
    expect(cleared).toMatchObject({ selectedLotId: null, lotClearedForCoffeeId: 'c1' });
    const away = choose(cleared, 'c2');
    expect(away.selectedLotId).toBe('kenya');
    expect(choose(away, 'c1')).toMatchObject({ selectedLotId: null, lotAutoPicked: false });
  });

  it('keeps a lot chosen by hand unless the new coffee is not its own', () => {
    const loose = lots.find((l) => l.id === 'loose')!;
    const byHand = chooseLot(choose(EMPTY_BATCH_FORM, 'c1'), loose);
    expect(choose(byHand, 'c2')).toMatchObject({ selectedLotId: 'loose', lotAutoPicked: false });
    const kenyaByHand = chooseLot(choose(EMPTY_BATCH_FORM, 'c2'), lots.find((l) => l.id === 'kenya')!);
    expect(choose(kenyaByHand, 'c1')).toMatchObject({ selectedLotId: 'guji-feb', lotAutoPicked: true });
  });

  it('typing a bean name drops coffee, lot and bean id', () => {
    const typed = typeBeanName(switchToTypedBean(choose(EMPTY_BATCH_FORM, 'c1')), 'Panama Geisha');
    expect(typed).toMatchObject({ beanName: 'Panama Geisha', selectedCoffeeId: null, selectedLotId: null, selectedBeanId: null });
    expect(autoPickLot(typed, coffees, lots)).toBe(typed);
  });
});
