// The cupping score sheet: attributes with their ranges, totals, classification, the mode and stars of an opened
// record, input clamping, the record's shape before it is written, bean-block checks and origin names.

export type ScoreKey =
  | 'fragrance_aroma' | 'flavor' | 'aftertaste' | 'acidity' | 'body' | 'balance'
  | 'uniformity' | 'clean_cup' | 'sweetness' | 'overall';

export interface ScoreCategory {
  key: ScoreKey;
  labelKo: string;
  min: number;
  max: number;
  step: number;
  defaultValue: number;
}

const wide = (key: ScoreKey, labelKo: string): ScoreCategory => ({ key, labelKo, min: 6, max: 10, step: 0.25, defaultValue: 7.5 });
const cups = (key: ScoreKey, labelKo: string): ScoreCategory => ({ key, labelKo, min: 0, max: 10, step: 2, defaultValue: 10 });

export const SCA_SCORE_CATEGORIES: readonly ScoreCategory[] = [
  wide('fragrance_aroma', '향/아로마'), wide('flavor', '맛'), wide('aftertaste', '후미'), wide('acidity', '산미'),
  wide('body', '바디'), wide('balance', '균형'), cups('uniformity', '균일성'), cups('clean_cup', '깔끔함'),
  cups('sweetness', '단맛'), wide('overall', '총평'),
];

export const RADAR_KEYS: readonly ScoreKey[] = ['fragrance_aroma', 'flavor', 'aftertaste', 'acidity', 'body', 'balance'];

export type Scores = Record<ScoreKey, number>;

export interface Defects {
  defects_taint: number;
  defects_fault: number;
  defects_intensity: number;
}

export function defaultScores(): Scores {
  return Object.fromEntries(SCA_SCORE_CATEGORIES.map((c) => [c.key, c.defaultValue])) as Scores;
}

// Sums carry float noise from the quarter steps; two decimals is what the table stores.
const round2 = (n: number) => Math.round(n * 100) / 100;

export function scaTotal(scores: Scores, defects: Defects): number {
  const sum = SCA_SCORE_CATEGORIES.reduce((acc, c) => acc + scores[c.key], 0);
  const penalty = (2 * defects.defects_taint + 4 * defects.defects_fault) * defects.defects_intensity;
  return Math.max(0, round2(sum - penalty));
}

export function quickTotal(stars: number): number {
  return 16 * stars + 20;
}

export interface Classification {
  en: string;
  ko: string;
  color: string;
}

const CLASSES: readonly (Classification & { from: number })[] = [
  { from: 90, en: 'Outstanding', ko: '탁월함', color: '#FFD700' },
  { from: 85, en: 'Excellent', ko: '훌륭함', color: '#4CAF50' },
  { from: 80, en: 'Very Good', ko: '매우 좋음', color: '#8BC34A' },
  { from: 75, en: 'Good', ko: '좋음', color: '#2196F3' },
  { from: 70, en: 'Fair', ko: '보통', color: '#FF9800' },
  { from: -Infinity, en: 'Below Average', ko: '평균 이하', color: '#F44336' },
];

export function getScoreClassification(total: number): Classification {
  const { from: _from, ...found } = CLASSES.find((c) => total >= c.from) ?? CLASSES[CLASSES.length - 1];
  return found;
}

export type ScoreMode = 'quick' | 'sca';

type StoredRecord = Partial<Record<ScoreKey | keyof Defects | 'total_score', number | string | null>>;

const stored = (v: unknown): number | null => (v === null || v === undefined || v === '' ? null : Number(v));

export function modeOfRecord(record: StoredRecord): ScoreMode {
  const defects = [record.defects_taint, record.defects_fault, record.defects_intensity].map(stored);
  if (defects.some((d) => d !== null && d > 0)) return 'sca';
  const values = SCA_SCORE_CATEGORIES.map((c) => stored(record[c.key])).filter((v): v is number => v !== null);
  if (values.length === 0) return 'quick';
  return values.every((v) => Math.abs(v - values[0]) < 0.000001) ? 'quick' : 'sca';
}

const clampStars = (n: number) => Math.min(5, Math.max(1, n));

export function starsOfRecord(record: StoredRecord): number {
  const total = stored(record.total_score);
  if (total !== null && Number.isFinite(total)) return clampStars(Math.round((total - 20) / 16));
  const overall = stored(record.overall);
  if (overall !== null && Number.isFinite(overall)) return clampStars(Math.round(overall / 2));
  return 3;
}

// A typed attribute value: outside the range clamped to it, anything that is not a number the minimum.
export function clampScore(category: ScoreCategory, typed: string | number): number {
  const n = typeof typed === 'number' ? typed : typed.trim() === '' ? NaN : Number(typed);
  if (!Number.isFinite(n)) return category.min;
  return Math.min(category.max, Math.max(category.min, n));
}

export function clampDefectCount(typed: string | number): number {
  const n = typeof typed === 'number' ? typed : typed.trim() === '' ? NaN : Number(typed);
  if (!Number.isFinite(n)) return 0;
  return Math.min(5, Math.max(0, Math.trunc(n)));
}

export function clampIntensity(typed: string | number): number {
  const n = typeof typed === 'number' ? typed : typed.trim() === '' ? NaN : Number(typed);
  if (!Number.isFinite(n)) return 0;
  return Math.min(5, Math.max(0, n));
}

// The score fields a quick record stores: every attribute total ÷ 10, no defects.
export function quickScoreFields(stars: number): Scores & Defects & { total_score: number } {
  const total = quickTotal(stars);
  const scores = Object.fromEntries(SCA_SCORE_CATEGORIES.map((c) => [c.key, total / 10])) as Scores;
  return { ...scores, defects_taint: 0, defects_fault: 0, defects_intensity: 0, total_score: total };
}

const BEAN_TEXT_FIELDS = ['bean_name', 'bean_origin', 'bean_variety', 'bean_processing', 'roaster_name'] as const;
const NULL_WHEN_EMPTY = [
  ...SCA_SCORE_CATEGORIES.map((c) => c.key), 'defects_taint', 'defects_fault', 'defects_intensity', 'total_score',
];

// The record as it is written: bean texts trimmed, an empty cupping date left to the cloud's default, an empty roast
// date and empty score texts as null. The like counter is kept by the cloud, so a write never carries it.
export function normalizeForWrite<T extends Record<string, unknown>>(record: T): Record<string, unknown> {
  const out: Record<string, unknown> = { ...record };
  delete out.likes_count;
  delete out.profiles;
  for (const field of BEAN_TEXT_FIELDS) {
    if (typeof out[field] === 'string') out[field] = (out[field] as string).trim();
  }
  if (out.cupping_date === '' || out.cupping_date === null) delete out.cupping_date;
  if (out.roast_date === '') out.roast_date = null;
  for (const field of NULL_WHEN_EMPTY) {
    if (out[field] === '') out[field] = null;
  }
  return out;
}

export interface BeanBlock {
  bean_name?: string | null;
  bean_origin?: string | null;
  bean_variety?: string | null;
}

const LENGTH_RULES: readonly { field: keyof BeanBlock; min: number; max: number; short: string; long: string }[] = [
  { field: 'bean_name', min: 2, max: 100, short: 'cupping.validation.beanNameShort', long: 'cupping.validation.beanNameLong' },
  { field: 'bean_origin', min: 2, max: 50, short: 'cupping.validation.originShort', long: 'cupping.validation.originLong' },
  { field: 'bean_variety', min: 2, max: 50, short: 'cupping.validation.varietyShort', long: 'cupping.validation.varietyLong' },
];

// Catalogue keys of the problems of a bean block not linked to a roast; empty fields are fine.
export function validateBeanBlock(block: BeanBlock): string[] {
  const problems: string[] = [];
  for (const rule of LENGTH_RULES) {
    const text = (block[rule.field] ?? '').trim();
    if (text === '') continue;
    const length = [...text].length;
    if (length < rule.min) problems.push(rule.short);
    else if (length > rule.max) problems.push(rule.long);
  }
  return problems;
}

const ORIGIN_ALIASES: readonly [string, readonly string[]][] = [
  ['에티오피아', ['ethiopia', '에디오피아', '이디오피아', '이티오피아', 'eth']],
  ['콜롬비아', ['colombia', 'columbia', '콜럼비아']],
  ['브라질', ['brazil', 'brasil']],
  ['케냐', ['kenya']],
  ['과테말라', ['guatemala', '구아테말라']],
  ['파나마', ['panama']],
  ['코스타리카', ['costa rica', 'costarica', '코스타 리카']],
  ['온두라스', ['honduras', '혼두라스']],
  ['인도네시아', ['indonesia']],
  ['인도', ['india']],
  ['베트남', ['vietnam', 'viet nam']],
  ['페루', ['peru']],
  ['니카라과', ['nicaragua', '니카라구아']],
  ['예멘', ['yemen']],
  ['탄자니아', ['tanzania']],
  ['파푸아뉴기니', ['papua new guinea', 'png', '파푸아 뉴기니']],
  ['르완다', ['rwanda']],
  ['엘살바도르', ['el salvador', 'elsalvador', '엘 살바도르']],
  ['카메룬', ['cameroon']],
  ['우간다', ['uganda']],
  ['자메이카', ['jamaica']],
  ['에콰도르', ['ecuador']],
  ['태국', ['thailand', '타이']],
  ['볼리비아', ['bolivia']],
  ['하와이', ['hawaii', 'hawaiʻi', 'kona', '코나']],
  ['동티모르', ['east timor', 'timor-leste', 'timor leste', '티모르']],
  ['콩고', ['congo', 'drc', 'dr congo']],
  ['말라위', ['malawi']],
  ['부룬디', ['burundi']],
  ['멕시코', ['mexico', 'méxico']],
  ['중국', ['china', '윈난', 'yunnan']],
  ['네팔', ['nepal']],
  ['쿠바', ['cuba']],
  ['도미니카', ['dominican republic', 'dominica', '도미니카공화국']],
  ['라오스', ['laos']],
  ['세인트헬레나', ['saint helena', 'st helena', 'st. helena']],
];

const originKey = (text: string) => text.toLowerCase().replace(/[.\s_-]/g, '');

const ORIGIN_BY_KEY = new Map<string, string>(
  ORIGIN_ALIASES.flatMap(([korean, aliases]) => [korean, ...aliases].map((alias) => [originKey(alias), korean] as [string, string])),
);

export const ORIGIN_SUGGESTIONS: readonly string[] = ORIGIN_ALIASES.map(([korean]) => korean);

export function normalizeOrigin(typed: string): string {
  return ORIGIN_BY_KEY.get(originKey(typed.trim())) ?? typed;
}

export function originSuggestions(typed: string): string[] {
  const key = originKey(typed.trim());
  if (key === '') return [...ORIGIN_SUGGESTIONS];
  return ORIGIN_ALIASES.filter(([korean, aliases]) => [korean, ...aliases].some((a) => originKey(a).includes(key)))
    .map(([korean]) => korean);
}
