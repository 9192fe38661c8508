// Dark mode: the class `dark` on the document element is the truth; the toggle flips it and remembers the
// choice, and anything that shows the theme follows changes of that class.
import { writeLocal } from './storage';

export const DARK_MODE_KEY = 'darkMode';

export function isDarkMode(): boolean {
  return document.documentElement.classList.contains('dark');
}

export function toggleDarkMode(): boolean {
  const dark = document.documentElement.classList.toggle('dark');
  writeLocal(DARK_MODE_KEY, dark ? 'true' : 'false');
  return dark;
}

export function subscribeDarkMode(listener: () => void): () => void {
  const observer = new MutationObserver(listener);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
  return () => observer.disconnect();
}
