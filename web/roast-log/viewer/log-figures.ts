// The figures the viewer derives from one saved log: weight loss, green-bean cost, development time ratio and the
// phase bar. Times are roast seconds, weights grams.
import { greenCost } from '../../inventory/green-cost';
import type { RoastEvent } from '../../roasting/types';

const oneDecimal = (value: number) => Math.round(value * 10) / 10;
const given = (value: number | null | undefined): value is number => typeof value === 'number' && Number.isFinite(value);

export function weightLossPercent(chargeG: number | null | undefined, dropG: number | null | undefined): number | null {
  if (!given(chargeG) || !given(dropG) || chargeG <= 0) return null;
  return oneDecimal(((chargeG - dropG) / chargeG) * 100);
}

export interface GreenBeanCost {
  // Whole won.
  won: number;
  // Won per gram of roasted coffee, one decimal; null without a drop weight.
  perGram: number | null;
}

export function greenBeanCost(
  chargeG: number | null | undefined,
  dropG: number | null | undefined,
  pricePerKg: number | null | undefined,
): GreenBeanCost | null {
  if (!given(chargeG) || chargeG <= 0) return null;
  const won = greenCost(chargeG, { coffeePrice: pricePerKg });
  if (won === null) return null;
  return { won, perGram: given(dropG) && dropG > 0 ? oneDecimal(won / dropG) : null };
}

// A ratio needs a roast of at least a minute with First Crack inside it.
export function developmentRatio(totalS: number | null | undefined, firstCrackS: number | null | undefined): number | null {
  if (!given(totalS) || !given(firstCrackS) || totalS < 60 || firstCrackS >= totalS) return null;
  return oneDecimal(((totalS - firstCrackS) / totalS) * 100);
}

export interface PhaseBar {
  start: number;
  end: number;
  // Without a Dry End, `dryingMaillard` holds the single segment from start to First Crack and the other two are null.
  drying: number | null;
  maillard: number | null;
  dryingMaillard: number | null;
  development: number;
  // Share of end − start, 0..1, in bar order; a segment whose events run backwards gets no width.
  segments: { name: 'drying' | 'maillard' | 'drying-maillard' | 'development'; seconds: number; share: number }[];
}

const DRY_END = /dry\s*end/i;

function firstEventTime(events: readonly RoastEvent[], matches: (label: string) => boolean): number | null {
  const found = events.find((event) => typeof event?.label === 'string' && matches(event.label));
  return found && given(found.time) ? found.time : null;
}

export function phaseBreakdown(
  events: readonly RoastEvent[],
  firstCrackS: number | null | undefined,
  totalS: number | null | undefined,
): PhaseBar | null {
  if (!given(firstCrackS)) return null;
  const start = firstEventTime(events, (label) => label.toLowerCase().includes('charge')) ?? 0;
  const end = firstEventTime(events, (label) => label.toLowerCase().includes('drop')) ?? (given(totalS) ? totalS : 0);
  const span = end - start;
  if (!(span > 0)) return null;
  const dryEnd = firstEventTime(events, (label) => DRY_END.test(label));
  const development = Math.max(0, end - firstCrackS);
  const segment = (name: PhaseBar['segments'][number]['name'], seconds: number) => ({ name, seconds, share: Math.max(0, seconds) / span });
  if (dryEnd === null) {
    const dryingMaillard = firstCrackS - start;
    return {
      start,
      end,
      drying: null,
      maillard: null,
      dryingMaillard,
      development,
      segments: [segment('drying-maillard', dryingMaillard), segment('development', development)],
    };
  }
  const drying = dryEnd - start;
  const maillard = firstCrackS - dryEnd;
  return {
    start,
    end,
    drying,
    maillard,
    dryingMaillard: null,
    development,
    segments: [segment('drying', drying), segment('maillard', maillard), segment('development', development)],
  };
}
