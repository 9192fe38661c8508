// Small coffee and lot rows for the batch tab's tests; each test states only what matters to it.
import type { CoffeeEntry, LotEntry } from '../batch-lists';

export function coffeeEntry(patch: Partial<CoffeeEntry> & { id: string }): CoffeeEntry {
  return {
    name: 'Ethiopia Guji', country: null, variety: null, process: null, green_stock: 0, roasted_stock: 0,
    altitude: null, altitude_max: null, region: null, farm: null, harvest_year: null, harvest_season: null,
    moisture: null, density: null, supplier: null, price: null, notes: null, green_bean_lot_id: null, ...patch,
  };
}

export function lotEntry(patch: Partial<LotEntry> & { id: string }): LotEntry {
  return {
    lot_number: `LOT-${patch.id}`, bean_id: null, bean_name: 'Ethiopia Guji', origin: null, supplier: null,
    current_quantity_kg: 10, status: 'active', unit_price: null, coffee_id: null, arrival_date: null,
    purchase_date: null, ...patch,
  };
}
