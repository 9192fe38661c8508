// Maps the many ways roasters label events in saved logs (English, Korean, short forms) onto the main events.

export type CanonicalEvent = 'TP' | 'DryEnd' | 'SecondCrack' | 'FirstCrack' | 'Drop' | 'Charge';

export function canonicalEvent(label: string): CanonicalEvent | null {
  const l = label.toLowerCase().trim();
  if (l.includes('turning') || l === 'tp') return 'TP';
  if (l.includes('dry')) return 'DryEnd';
  if (l.includes('second') || l === '2c' || l.includes('2차')) return 'SecondCrack';
  if (l.includes('first') || l === '1c' || l.includes('1차')) return 'FirstCrack';
  if (l.includes('drop') || l.includes('배출')) return 'Drop';
  if (l.includes('charge') || l.includes('투입')) return 'Charge';
  return null;
}
