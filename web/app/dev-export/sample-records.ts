// Made-up delivery records for exercising the record export outside any list screen: Korean text, weights,
// text that needs the CSV guard, and dates spread back from today.
import type { ExportColumn } from '../../export/columns';

export interface SampleRecord {
  id: string;
  date: string;
  customer: string;
  product: string;
  weightKg: number;
  note: string;
}

const CUSTOMERS = ['카페 온도', '브루잉 하우스', '=HYPERLINK("x")', '달빛 로스터스, 본점', '커피 "한잔"'];
const PRODUCTS = ['에티오피아 예가체프 G1', '콜롬비아 수프리모', '하우스 블렌드', '케냐 AA 니에리'];

export function sampleRecords(count: number, today = new Date()): SampleRecord[] {
  return Array.from({ length: count }, (_, i) => {
    const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - (i % 400));
    const date = `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-${String(day.getDate()).padStart(2, '0')}`;
    return {
      id: `rec-${i + 1}`,
      date,
      customer: CUSTOMERS[i % CUSTOMERS.length],
      product: PRODUCTS[i % PRODUCTS.length],
      weightKg: 1 + (i % 50) * 0.25,
      note: i % 7 === 0 ? '원두 분쇄 요청: 핸드드립용, 배송 전 연락 부탁드립니다' : '',
    };
  });
}

export const SAMPLE_COLUMNS: readonly ExportColumn<SampleRecord>[] = [
  { key: 'date', label: '납품일' },
  { key: 'customer', label: '거래처' },
  { key: 'product', label: '제품' },
  { key: 'weightKg', label: '중량', weight: 'kg', align: 'right' },
  { key: 'note', label: '메모' },
];
