import { describe, expect, it } from 'vitest';

import { choiceFromLog, type ChooserLog } from './bean-choice';
import type { CuppingRecord } from './cupping-records';
import { groupAverage, groupSessions, parseActiveSession, trendBeans } from './session-groups';

const rec = (id: string, session_name: string | null, cupping_date: string, total_score: number | null, bean_name: string | null = null) =>
  ({ id, session_name, cupping_date, total_score, bean_name, cupper_name: null }) as CuppingRecord;

describe('session groups', () => {
  it('groups by name and date, newest first, a nameless record alone, missing totals as 0', () => {
    const groups = groupSessions([
      rec('1', 'Morning', '2026-12-01', 80, 'Kenya'), rec('2', null, '2026-12-03', 70, 'Guji'), rec('3', 'Morning', '2026-12-01', 85),
      rec('4', 'Morning', '2026-12-02', null), rec('5', null, '2026-12-03', 60), rec('6', 'Morning', '2026-12-02', 90),
    ], '이름 없음');
    expect(groups.map((g) => [g.sessionName, g.cuppingDate, g.samples.map((s) => s.id)])).toEqual([
      ['Guji', '2026-12-03', ['2']], ['이름 없음', '2026-12-03', ['5']],
      ['Morning', '2026-12-02', ['4', '6']], ['Morning', '2026-12-01', ['1', '3']],
    ]);
    expect(groups.map(groupAverage)).toEqual([70, 60, 45, 82.5]);
    expect(trendBeans(groups[3], new Set(['Kenya', 'Other']))).toEqual(['Kenya']);
  });

  it.each([
    ['{"name":"Morning","cupper":"Kim","date":"2026-12-01"}', { name: 'Morning', cupper: 'Kim', date: '2026-12-01' }],
    ['{"name":"Solo"}', { name: 'Solo', cupper: '', date: '' }],
    ['{"name":""}', null], ['{"cupper":"Kim"}', null], ['{"name":3}', null], ['null', null], ['{', null], [null, null],
  ])('stored active session %s', (stored, session) => {
    expect(parseActiveSession(stored)).toEqual(session);
  });
});

describe('a roast log picked as the sample', () => {
  const log = (bean_name: string | null, lotName: string | null): ChooserLog => ({
    id: 'log', log_name: 'Batch 7', bean_name, roast_level: 'Medium', roast_date: null, created_at: '2026-12-01T09:00:00Z',
    green_bean_lots: lotName === null ? null : {
      id: 'lot', lot_number: 'L-1', bean_id: 'bean', bean_name: lotName, origin: '케냐', variety: 'SL28', processing_method: 'Washed', current_quantity_kg: 3,
    },
  });
  it.each([
    ['a named bean', log('Guji', 'Kenya AA'), { bean_name: 'Guji' }, null],
    ['미입력 with a lot', log('미입력', 'Kenya AA'), { bean_name: 'Kenya AA', bean_origin: '케냐' }, 'lot'],
    ['blank with a lot', log('  ', 'Kenya AA'), { bean_name: 'Kenya AA' }, 'lot'],
    ['미입력, lot unnamed', log('미입력', '미입력'), { bean_name: 'Batch 7' }, null],
    ['미입력, no lot', log('미입력', null), { bean_name: 'Batch 7' }, null],
  ])('%s', (_, picked, expected, lot) => {
    expect(choiceFromLog(picked).green_bean_lot_id ?? null).toBe(lot);
    expect(choiceFromLog(picked)).toMatchObject({ ...expected, roasting_log_id: 'log', roast_level: 'Medium', roast_date: '2026-12-01' });
  });
});
