// Charge weights grouped into tiers: roasts of similar size behave alike.

export type BatchTier = 'unknown' | '<1kg' | '1-3kg' | '3-6kg' | '6-12kg' | '12kg+';

export function batchTier(grams: number | null | undefined): BatchTier {
  if (grams === null || grams === undefined || !Number.isFinite(grams) || grams <= 0) return 'unknown';
  if (grams < 1000) return '<1kg';
  if (grams < 3000) return '1-3kg';
  if (grams < 6000) return '3-6kg';
  if (grams < 12000) return '6-12kg';
  return '12kg+';
}
