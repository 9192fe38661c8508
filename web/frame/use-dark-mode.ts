// React view of the theme: follows the document's `dark` class wherever it changes.
import { useSyncExternalStore } from 'react';
import { isDarkMode, subscribeDarkMode } from './theme';

export function useDarkMode(): boolean {
  return useSyncExternalStore(subscribeDarkMode, isDarkMode, () => false);
}
