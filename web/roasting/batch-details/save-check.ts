// Why the batch tab's save button may not save yet: a roast needs an owner and a Charge to be a roast.
import { EVENT_LABELS } from '../events/event-labels';
import type { RoastEvent } from '../types';

export type SaveBlock = 'toast.loginRequired' | 'toast.chargeBeforeSave';

export function saveBlockedBy(signedIn: boolean, events: readonly RoastEvent[]): SaveBlock | null {
  if (!signedIn) return 'toast.loginRequired';
  if (!events.some((e) => e.label === EVENT_LABELS.CHARGE)) return 'toast.chargeBeforeSave';
  return null;
}
