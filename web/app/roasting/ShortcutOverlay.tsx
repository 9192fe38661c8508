// Cmd/Ctrl handling while a roast is watched or recorded, and the overlay listing the combinations.
import { useEffect, useRef, useState } from 'react';
import { useT } from '../../frame/i18n';
import { SHORTCUTS, shortcutOutcome, type ShortcutCommand } from '../../roasting/live/shortcuts';

export function useShortcuts(active: boolean, run: (command: ShortcutCommand) => void): boolean {
  const [overlay, setOverlay] = useState(false);
  const state = useRef({ active, overlay, run });
  state.current = { active, overlay, run };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const now = state.current;
      const type = event.type === 'keydown' ? 'keydown' : 'keyup';
      const outcome = shortcutOutcome(
        { type, key: event.key, code: event.code, ctrlKey: event.ctrlKey, metaKey: event.metaKey },
        now.active,
        now.overlay,
      );
      if (outcome.consume) {
        event.preventDefault();
        event.stopPropagation();
      }
      if (outcome.overlay !== now.overlay) setOverlay(outcome.overlay);
      if (outcome.command && !event.repeat) now.run(outcome.command);
    };
    // A window that loses focus never sees the key go up.
    const onBlur = () => setOverlay(false);
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKey, true);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('keyup', onKey, true);
      window.removeEventListener('blur', onBlur);
    };
  }, []);
  return overlay && active;
}

export function ShortcutOverlay() {
  const t = useT();
  return (
    <div className="shortcut-overlay" role="dialog" aria-label={t('roastingLog.shortcuts.title')}>
      <h2>{t('roastingLog.shortcuts.title')}</h2>
      <ul>
        {SHORTCUTS.map(({ letter, command }) => (
          <li key={letter}>
            <kbd>{letter}</kbd> {t(`roastingLog.shortcuts.${command}`)}
          </li>
        ))}
      </ul>
    </div>
  );
}
