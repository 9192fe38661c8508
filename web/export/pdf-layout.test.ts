import { describe, expect, it } from 'vitest';
import type { ExportColumn } from './columns';
import { chunkRows, chunkSubtitle, coverHtml, emptySectionHtml, escapeHtml, footerText, imagePlacements, tablePageHtml } from './pdf-layout';

describe('PDF chunks of a table', () => {
  it('cuts 450 rows into 200, 200 and 50 with numbered subtitles and per-page footers', () => {
    const rows = Array.from({ length: 450 }, (_, i) => i);
    const chunks = chunkRows(rows);
    expect(chunks.map((chunk) => chunk.length)).toEqual([200, 200, 50]);
    expect(chunks[2][0]).toBe(400);
    expect(chunks.map((_, i) => chunkSubtitle('생성일 2026. 12. 15.', i, chunks.length))).toEqual([
      '생성일 2026. 12. 15. · 1/3구간',
      '생성일 2026. 12. 15. · 2/3구간',
      '생성일 2026. 12. 15. · 3/3구간',
    ]);
    expect(chunks.map((chunk) => footerText(450, chunk.length))).toEqual(['총 450건 (이 페이지 200건)', '총 450건 (이 페이지 200건)', '총 450건 (이 페이지 50건)']);
  });

  it('keeps one chunk unnumbered and its footer without a page count', () => {
    expect(chunkRows([1, 2, 3])).toEqual([[1, 2, 3]]);
    expect(chunkSubtitle('부제', 0, 1)).toBe('부제');
    expect(footerText(3, 3)).toBe('총 3건');
  });
});

describe('page HTML', () => {
  const columns: ExportColumn<{ name: string; kg: number }>[] = [
    { key: 'name', label: '이름' },
    { key: 'kg', label: '현재고', weight: 'kg', align: 'right' },
  ];

  it('escapes row text and tints odd rows', () => {
    const html = tablePageHtml({
      title: '<b>생두</b>',
      subtitle: 'A & B',
      columns,
      rows: [{ name: '<script>x</script>', kg: 1 }, { name: 'b', kg: 2 }],
      total: 2,
      unit: 'kg',
    });
    expect(html).toContain('&lt;b&gt;생두&lt;/b&gt;');
    expect(html).toContain('A &amp; B');
    expect(html).not.toContain('<script>');
    expect(html).toContain('현재고(kg)</th>');
    expect(html.match(/background:#f9fafb/g)).toHaveLength(1);
    expect(html).toContain('text-align:right');
  });

  it('lets only long cells wrap', () => {
    const html = tablePageHtml({ title: 't', subtitle: 's', columns: columns.slice(0, 1), rows: [{ name: '가'.repeat(25), kg: 0 }], total: 1, unit: 'g' });
    expect(html).toMatch(/white-space:normal[^"]*max-width:340px[^>]*>가{25}</);
  });

  it('prints a section without rows with its note, "기록 없음" by default', () => {
    expect(emptySectionHtml('출고', 's')).toContain('기록 없음');
    expect(emptySectionHtml('출고', 's', '출고 없음')).toContain('출고 없음');
  });

  it('draws cover notes in their tone', () => {
    const html = coverHtml({ title: '점검 보고서', facts: [{ label: '기간', value: '12월' }], notes: [{ text: '주의', tone: 'warn' }, { text: '참고' }] });
    expect(html).toMatch(/#fff7ed[^>]*>주의</);
    expect(html).toMatch(/#f3f4f6[^>]*>참고</);
    expect(html).toContain('>기간<');
  });

  it('escapes exactly &, < and >', () => {
    expect(escapeHtml(`a&b<c>"d'`)).toBe(`a&amp;b&lt;c&gt;"d'`);
  });
});

describe('imagePlacements', () => {
  it.each([
    ['a short image', 100, [10]],
    ['an image of exactly one page', 277, [10]],
    ['an image of two and a half pages', 700, [10, -267, -544]],
  ])('places %s', (_name, height, offsets) => {
    expect(imagePlacements(height)).toEqual(offsets);
  });
});
