import { describe, expect, it } from 'vitest';

import { beansWithMultiple, statsOf, topTags, trendOf } from './cupping-records';

describe('bean trend', () => {
  it.each([
    [[80], 0, 'stable'],
    [[80, 82], 2.5, 'improving'],
    [[80, 80.5], 0.625, 'stable'],
    [[80, 78], -2.5, 'declining'],
    [[0, 80], 0, 'improving'],
    // Three totals: the first half is the smaller part, [80] against [85, 70].
    [[80, 85, 70], -12.5, 'declining'],
    [[80, 70, 85], 6.25, 'declining'],
    [[80, 79, 81.5, 82], 2.5, 'improving'],
    [[80, 84, 86], 7.5, 'improving'],
  ])('%o change %d%% %s', (totals, change, trend) => {
    const result = trendOf(totals);
    expect(result.scoreChange).toBeCloseTo(change, 6);
    expect(result.trend).toBe(trend);
  });
});

describe('statistics', () => {
  const row = (cupping_date: string, total_score: number | string | null, flavor_tags: unknown[] = [], bean_name: string | null = 'A') =>
    ({ cupping_date, total_score, flavor_tags, bean_name });

  it('averages the totals that exist, counts the last 30 days and the most frequent string tags', () => {
    const stats = statsOf([
      row('2026-12-15', 80, ['Cherry', 'Lemon']), row('2026-11-16', '90', ['Cherry', 3]), row('2026-11-15', null, ['Honey']),
    ], new Date(2026, 11, 16, 10));
    expect(stats).toEqual({
      totalSessions: 3, averageScore: 85, recentSessions: 2,
      topFlavors: [{ tag: 'Cherry', count: 2 }, { tag: 'Lemon', count: 1 }, { tag: 'Honey', count: 1 }],
    });
    expect(statsOf([], new Date()).averageScore).toBe(0);
  });

  it('keeps five tags', () => {
    expect(topTags([['a', 'b', 'c', 'd', 'e', 'f', 'a']], 5).map((t) => t.tag)).toEqual(['a', 'b', 'c', 'd', 'e']);
  });

  it('lists beans with at least two records, most first, averaging non-zero totals', () => {
    expect(beansWithMultiple([
      { bean_name: 'A', total_score: 80 }, { bean_name: 'B', total_score: 70 }, { bean_name: 'A', total_score: 0 },
      { bean_name: 'B', total_score: 90 }, { bean_name: 'B', total_score: null }, { bean_name: 'C', total_score: 85 },
      { bean_name: null, total_score: 85 }, { bean_name: null, total_score: 85 },
    ])).toEqual([{ beanName: 'B', count: 3, averageScore: 80 }, { beanName: 'A', count: 2, averageScore: 80 }]);
  });
});
