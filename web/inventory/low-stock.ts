// Once per user and page load: an alert for each active lot, and each blend with some stock left, below the user's
// threshold, unless an unread alert for it is still waiting. Errors are ignored; the check is a courtesy.
import type { SupabaseClient } from '@supabase/supabase-js';
import { getUserSettingsWithDefaults } from '../frame/user-settings';

const checked = new Set<string>();

export const LOW_STOCK_TITLE = '재고 부족 알림';

export function lowStockMessage(name: string, kind: '생두' | '원두' | '블렌드', currentKg: number, thresholdKg: number): string {
  return `${name} (${kind}) 재고가 ${currentKg}kg로 ${thresholdKg}kg 미만입니다`;
}

interface Candidate {
  id: string;
  name: string;
  kind: '생두' | '블렌드';
  relatedType: 'green_bean' | 'blend';
  currentKg: number;
}

async function lowStockCandidates(client: SupabaseClient, userId: string, thresholdKg: number): Promise<Candidate[]> {
  const [lots, blends] = await Promise.all([
    client
      .from('green_bean_lots')
      .select('id, lot_number, bean_name, current_quantity_kg')
      .eq('user_id', userId)
      .eq('status', 'active')
      .lt('current_quantity_kg', thresholdKg),
    client.from('blends').select('id, name, stock').eq('user_id', userId).lt('stock', thresholdKg).gt('stock', 0),
  ]);
  const fromLots = (lots.data ?? []).map((lot) => ({
    id: String(lot.id),
    name: String(lot.bean_name || lot.lot_number),
    kind: '생두' as const,
    relatedType: 'green_bean' as const,
    currentKg: Number(lot.current_quantity_kg),
  }));
  const fromBlends = (blends.data ?? []).map((blend) => ({
    id: String(blend.id),
    name: String(blend.name),
    kind: '블렌드' as const,
    relatedType: 'blend' as const,
    currentKg: Number(blend.stock),
  }));
  return [...fromLots, ...fromBlends];
}

async function notifyUnlessWaiting(client: SupabaseClient, userId: string, item: Candidate, thresholdKg: number) {
  const waiting = await client
    .from('notifications')
    .select('id')
    .eq('user_id', userId)
    .eq('type', 'low_stock')
    .eq('is_read', false)
    .eq('related_id', item.id)
    .eq('related_type', item.relatedType)
    .limit(1);
  if (waiting.error || waiting.data?.length) return;
  await client.rpc('create_notification', {
    p_user_id: userId,
    p_type: 'low_stock',
    p_title: LOW_STOCK_TITLE,
    p_message: lowStockMessage(item.name, item.kind, item.currentKg, thresholdKg),
    p_related_id: item.id,
    p_related_type: item.relatedType,
  });
}

// `force` runs it again in the same page load (tests, and a later bell that wants a fresh look).
export async function checkLowStockAndNotify(client: SupabaseClient, userId: string, force = false): Promise<void> {
  if (checked.has(userId) && !force) return;
  checked.add(userId);
  try {
    const settings = await getUserSettingsWithDefaults(client, userId);
    if (!settings.notificationEnabled) return;
    const items = await lowStockCandidates(client, userId, settings.lowStockThresholdKg);
    for (const item of items) await notifyUnlessWaiting(client, userId, item, settings.lowStockThresholdKg);
  } catch (error) {
    console.warn('[inventory] low-stock check failed:', (error as Error).message);
  }
}
