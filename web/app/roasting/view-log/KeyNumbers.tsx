// The key numbers of a roast (time, temperatures, weights, weight loss) and its green-bean cost when the coffee
// has a price. Weights show in the user's unit.
import { useT } from '../../../frame/i18n';
import { intlLocale } from '../../../frame/intl';
import { useWeightUnit } from '../../../frame/weight-unit';
import { formatRoastTime } from '../../../roasting/events/phase-metrics';
import { greenBeanCost, weightLossPercent } from '../../../roast-log/viewer/log-figures';
import type { LogCoffee, ViewedLog } from '../../../roast-log/viewer/viewed-log';
import { logWeights, percentText, temperatureText } from './log-numbers';

function Stat({ label, value, testId }: { label: string; value: string; testId: string }) {
  return (
    <div className="viewlog-stat" data-testid={testId}>
      <span className="viewlog-stat__label">{label}</span>
      <span className="viewlog-stat__value">{value}</span>
    </div>
  );
}

export function KeyNumbers({ log, coffee }: { log: ViewedLog; coffee: LogCoffee | null }) {
  const t = useT();
  const { fmt } = useWeightUnit();
  const { chargeG, dropG } = logWeights(log);
  const cost = coffee ? greenBeanCost(chargeG, dropG, coffee.price) : null;
  const number = (value: number, digits: number) => value.toLocaleString(intlLocale(), { maximumFractionDigits: digits });
  return (
    <>
      <section className="viewlog-stats" aria-label={t('roasting.viewLog.stats.title')}>
        <Stat testId="stat-total-time" label={t('roasting.viewLog.stats.totalTime')} value={formatRoastTime(log.elapsedTime)} />
        <Stat testId="stat-input-temp" label={t('roasting.fields.inputTemp')} value={temperatureText(log.inputTemp)} />
        <Stat testId="stat-output-temp" label={t('roasting.fields.outputTemp')} value={temperatureText(log.outputTemp)} />
        <Stat testId="stat-input-amount" label={t('roasting.fields.inputAmount')} value={fmt(chargeG)} />
        <Stat testId="stat-output-amount" label={t('roasting.fields.outputAmount')} value={fmt(dropG)} />
        <Stat testId="stat-weight-loss" label={t('roasting.fields.weightLoss')} value={percentText(weightLossPercent(chargeG, dropG))} />
      </section>
      {cost && (
        <section className="viewlog-cost" data-testid="viewlog-cost">
          <span className="viewlog-cost__label">{t('roasting.viewLog.materialCost.label')}</span>
          <strong>{t('roasting.viewLog.materialCost.won', { amount: number(Math.round(cost.won), 0) })}</strong>
          {cost.perGram !== null && <span className="muted">{t('roasting.viewLog.materialCost.perGram', { amount: number(cost.perGram, 1) })}</span>}
        </section>
      )}
    </>
  );
}
