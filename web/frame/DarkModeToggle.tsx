import { useDarkMode } from './use-dark-mode';
import { useT } from './i18n';
import { toggleDarkMode } from './theme';

export function DarkModeToggle() {
  const t = useT();
  const dark = useDarkMode();
  const label = dark ? t('common.lightMode') : t('common.darkMode');
  return (
    <button type="button" className="icon-button" onClick={toggleDarkMode} aria-label={label} title={label} aria-pressed={dark}>
      {dark ? '☀' : '☾'}
    </button>
  );
}
