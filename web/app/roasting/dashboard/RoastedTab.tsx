// The roasted-beans tab: this month's figures and the roasted stock of coffees and blends.
import { useMemo } from 'react';
import { LocaleLink, useT } from '../../../frame/i18n';
import { useWeightUnit } from '../../../frame/weight-unit';
import type { StockTarget } from './StockDialog';
import type { BlendRow, CoffeeRow } from './coffee-records';
import { monthFigures, type DashboardLog } from './dashboard-logs';

export const LOW_ROASTED_KG = 1;

export function RoastedTab({ logs, coffees, blends, onAdjust }: {
  logs: readonly DashboardLog[];
  coffees: readonly CoffeeRow[];
  blends: readonly BlendRow[];
  onAdjust: (target: StockTarget) => void;
}) {
  const t = useT();
  const r = (key: string, values?: Record<string, string | number>) => t(`roasting.dashboard.roasted.${key}`, values);
  const { fmtKg } = useWeightUnit();
  const month = useMemo(() => monthFigures(logs, new Date()), [logs]);
  const stocked = coffees.filter((coffee) => coffee.roasted_stock > 0);
  const blended = blends.filter((blend) => blend.stock > 0);
  const low = (kg: number) => kg < LOW_ROASTED_KG && <span className="dash-badge dash-badge--warn">{r('low')}</span>;
  const figures: [string, string][] = [
    ['monthProduction', fmtKg(month.productionKg)],
    ['change', month.changePercent === null ? '-' : `${month.changePercent > 0 ? '+' : ''}${month.changePercent.toFixed(1)}%`],
    ['monthRoasts', r('count', { count: month.roasts })],
    ['coffeesProduced', r('kinds', { count: month.coffeesProduced })],
    ['averageLoss', month.averageLossPercent === null ? '-' : `${month.averageLossPercent.toFixed(1)}%`],
  ];
  return (
    <section className="dash-roasted" data-testid="dash-roasted">
      <div className="dash-stats">
        {figures.map(([key, value]) => (
          <div key={key} className="dash-stat" data-testid={`dash-roasted-${key}`}>
            <span className="muted">{r(key)}</span>
            <strong>{value}</strong>
          </div>
        ))}
      </div>
      <h3>{r('coffeeStock')}</h3>
      {stocked.length === 0 && <p className="muted">{r('none')}</p>}
      <ul className="dash-stock-list">
        {stocked.map((coffee) => (
          <li key={coffee.id} className="card">
            <strong>{coffee.name}</strong> {fmtKg(coffee.roasted_stock)} {low(coffee.roasted_stock)}
            <button type="button" className="button button--secondary" onClick={() => onAdjust({ type: 'coffee-roasted', id: coffee.id, name: coffee.name, currentKg: coffee.roasted_stock })}>
              {t('roasting.dashboard.beans.adjust')}
            </button>
            <LocaleLink to={`/roasting/new-log?coffeeId=${coffee.id}`} className="button">{r('roast')}</LocaleLink>
          </li>
        ))}
      </ul>
      <h3>{r('blendStock')}</h3>
      <ul className="dash-stock-list">
        {blended.map((blend) => (
          <li key={blend.id} className="card">
            <strong>{blend.name}</strong> {fmtKg(blend.stock)} {low(blend.stock)}
            <button type="button" className="button button--secondary" onClick={() => onAdjust({ type: 'blend', id: blend.id, name: blend.name, currentKg: blend.stock })}>
              {t('roasting.dashboard.beans.adjust')}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
