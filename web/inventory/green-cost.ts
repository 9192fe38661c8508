// What a charge of green beans cost: the price per kilogram (the lot's, else the coffee's), the charge's cost and
// the roasted cost per kilogram. Shown while the batch is filled in and in the save message.

export interface Pricing {
  lotUnitPrice?: number | null;
  coffeePrice?: number | null;
}

const positive = (value: number | null | undefined): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

// The lot's price wins: it is what this charge was actually bought at.
export function pricePerKg(pricing: Pricing | undefined): number | null {
  if (positive(pricing?.lotUnitPrice)) return pricing.lotUnitPrice;
  if (positive(pricing?.coffeePrice)) return pricing.coffeePrice;
  return null;
}

export function greenCost(inputGrams: number | null, pricing: Pricing | undefined): number | null {
  const price = pricePerKg(pricing);
  return price === null || inputGrams === null ? null : Math.round((inputGrams / 1000) * price);
}

export function roastedCostPerKg(cost: number | null, inputGrams: number | null, outputGrams: number | null): number | null {
  if (cost === null || inputGrams === null || outputGrams === null) return null;
  if (outputGrams <= 0 || outputGrams > inputGrams) return null;
  return Math.round(cost / (outputGrams / 1000));
}
