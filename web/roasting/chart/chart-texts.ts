// The chart's words in the current language, from the catalogue.
import { EVENT_LABELS } from '../events/event-labels';
import type { ChartTexts } from './chart-scene';

type Translate = (key: string, values?: Record<string, string | number>) => string;

const EVENT_KEYS: Record<string, string> = {
  [EVENT_LABELS.CHARGE]: 'charge',
  [EVENT_LABELS.DRY_END]: 'dryEnd',
  [EVENT_LABELS.FIRST_CRACK]: 'firstCrack',
  [EVENT_LABELS.SECOND_CRACK]: 'secondCrack',
  [EVENT_LABELS.DROP]: 'drop',
  [EVENT_LABELS.END]: 'end',
};

export function chartTexts(t: Translate): ChartTexts {
  return {
    preheat: t('roastingLog.chart.preheat'),
    eventName: (label) => {
      if (label === EVENT_LABELS.TURNING_POINT) return 'TP';
      const key = EVENT_KEYS[label];
      return key ? t(`roastingLog.chart.events.${key}`) : label;
    },
    segmentName: (name) => t(`roastingLog.chart.phases.${name}`),
    controlName: (control) => t(`roastingLog.legend.${control === 'power' ? 'power' : control === 'airflow' ? 'air' : 'drum'}`),
    referenceShortName: (n) => t('roastingLog.reference.shortName', { n }),
    bandLabel: t('cremaDelta.bandLabel'),
  };
}
