// What the plan editor offers to add: the user's coffees, the active lots that still hold stock, and the products
// that are not product lines, newest first. A list that cannot be read is empty.
import type { SupabaseClient } from '@supabase/supabase-js';

import type { PlanCoffee, PlanLot, PlanProduct } from './plan-draft';

export interface PlanSources {
  coffees: PlanCoffee[];
  lots: PlanLot[];
  products: PlanProduct[];
}

export async function loadPlanSources(client: SupabaseClient, userId: string): Promise<PlanSources> {
  const [coffees, lots, products] = await Promise.all([
    client.from('coffees').select('id, name, green_stock').eq('user_id', userId).order('created_at', { ascending: false }),
    client
      .from('green_bean_lots')
      .select('id, bean_id, bean_name, origin, lot_number, current_quantity_kg')
      .eq('user_id', userId)
      .eq('status', 'active')
      .gt('current_quantity_kg', 0)
      .order('created_at', { ascending: false }),
    client
      .from('products')
      .select('id, name, product_code, bean_id, bean_name, bean_blend, roast_level')
      .eq('user_id', userId)
      .eq('is_product_line', false)
      .order('created_at', { ascending: false }),
  ]);
  return {
    coffees: (coffees.data ?? []) as PlanCoffee[],
    lots: (lots.data ?? []) as PlanLot[],
    products: (products.data ?? []) as PlanProduct[],
  };
}
