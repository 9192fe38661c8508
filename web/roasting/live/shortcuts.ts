// Cmd/Ctrl key handling of the live screen: the modifier alone shows the overlay while held, a combination
// names a command and is kept from the page. Nothing happens outside recording or monitoring.
export type ShortcutCommand = 'charge' | 'firstCrack' | 'secondCrack' | 'drop' | 'end';

export interface ShortcutKey {
  type: 'keydown' | 'keyup';
  key: string;
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
}

export interface ShortcutOutcome {
  overlay: boolean;
  command: ShortcutCommand | null;
  // Stop the browser's own action (Ctrl+S saves the page, Ctrl+D bookmarks it).
  consume: boolean;
}

export const SHORTCUTS: readonly { letter: string; command: ShortcutCommand }[] = [
  { letter: 'S', command: 'charge' },
  { letter: '1', command: 'firstCrack' },
  { letter: '2', command: 'secondCrack' },
  { letter: 'D', command: 'drop' },
  { letter: 'E', command: 'end' },
];

const BY_CODE: Readonly<Record<string, ShortcutCommand>> = {
  KeyS: 'charge',
  Digit1: 'firstCrack',
  Numpad1: 'firstCrack',
  Digit2: 'secondCrack',
  Numpad2: 'secondCrack',
  KeyD: 'drop',
  KeyE: 'end',
};

const isModifier = (key: string) => key === 'Control' || key === 'Meta';

// The physical key first, so a Korean keyboard layout still finds S, D and E.
function commandOf(key: ShortcutKey): ShortcutCommand | null {
  const byCode = key.code ? BY_CODE[key.code] : undefined;
  if (byCode) return byCode;
  return SHORTCUTS.find((s) => s.letter === key.key.toUpperCase())?.command ?? null;
}

export function shortcutOutcome(key: ShortcutKey, active: boolean, overlay: boolean): ShortcutOutcome {
  if (!active) return { overlay: false, command: null, consume: false };
  if (isModifier(key.key)) return { overlay: key.type === 'keydown', command: null, consume: false };
  const held = key.ctrlKey || key.metaKey;
  if (!held) return { overlay: false, command: null, consume: false };
  const command = commandOf(key);
  if (!command) return { overlay, command: null, consume: false };
  return { overlay, command: key.type === 'keydown' ? command : null, consume: true };
}
