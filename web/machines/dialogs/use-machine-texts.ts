// The machine texts of the page's locale.
import { useMemo } from 'react';
import { useLocale } from '../../frame/i18n';
import { machineTexts, type MachineTexts } from '../machine-texts';

export function useMachineTexts(): MachineTexts {
  const locale = useLocale();
  return useMemo(() => machineTexts(locale), [locale]);
}
