// The one message a successful save shows: the name, the green cost when known, and a note block for whatever
// the user should check.
import type { Translate } from './translate';

export interface SaveNotes {
  autoRegisteredBean: boolean;
  stockWarning: boolean;
  // The lot held less than the charge: the roast is saved, the lot was not drawn.
  lotShort?: boolean;
  networkLost: boolean;
  gapCount: number;
  gapSeconds: number;
}

function connectionLost(t: Translate, count: number, totalSeconds: number): string {
  const whole = Math.round(totalSeconds);
  const minutes = Math.floor(whole / 60);
  return t('saveMessage.connectionLost', {
    count,
    minutes: minutes >= 1 ? t('saveMessage.connectionLostMinutes', { minutes }) : '',
    seconds: whole % 60,
  });
}

export function noteItems(t: Translate, notes: SaveNotes): string[] {
  const items: string[] = [];
  if (notes.autoRegisteredBean) items.push(t('saveMessage.autoRegisteredBean'));
  if (notes.stockWarning) items.push(t('saveMessage.stockUpdateWarning'));
  if (notes.lotShort) items.push(t('saveMessage.lotInsufficient'));
  if (notes.networkLost) items.push(t('saveMessage.networkLostWarning'));
  if (notes.gapCount > 0) items.push(connectionLost(t, notes.gapCount, notes.gapSeconds));
  return items;
}

export function successMessage(t: Translate, name: string, cost: number | null, notes: SaveNotes): string {
  let text = t('saveMessage.saved', { name });
  if (cost !== null) text += t('saveMessage.materialCost', { value: cost.toLocaleString('en-US') });
  const items = noteItems(t, notes);
  if (items.length > 0) text += `\n\n${t('saveMessage.noteHeader')}\n${items.join(t('saveMessage.noteJoin'))}`;
  return text;
}
