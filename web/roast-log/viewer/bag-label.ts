// What the printed bag label says besides the QR code: the bean's name, the roast date and the best-by date.

// Bean names the save path writes when nothing was chosen; a label never prints them.
const PLACEHOLDER_BEAN_NAMES = new Set(['', '미입력', '미지정', '-', '—']);
const SHELF_LIFE_DAYS = 60;

export function labelBeanName(
  coffeeName: string | null | undefined,
  logBeanName: string | null | undefined,
  logName: string | null | undefined,
): string {
  const coffee = (coffeeName ?? '').trim();
  if (coffee) return coffee;
  const bean = (logBeanName ?? '').trim();
  if (!PLACEHOLDER_BEAN_NAMES.has(bean)) return bean;
  return (logName ?? '').trim();
}

// yyyy.mm.dd on the local calendar.
export function formatLabelDate(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}.${pad(date.getMonth() + 1)}.${pad(date.getDate())}`;
}

// Calendar days, not 60 × 24 hours: a daylight-saving change must not move the printed day.
export function bestByDate(roastDate: Date): Date {
  return new Date(roastDate.getFullYear(), roastDate.getMonth(), roastDate.getDate() + SHELF_LIFE_DAYS);
}
