// The four figures above the tabs, each linking to its screen; one line tells when any of them failed.
import { useT } from '../../../frame/i18n';
import { LocaleLink } from '../../../frame/i18n';
import { intlLocale } from '../../../frame/intl';
import { useWeightUnit } from '../../../frame/weight-unit';
import type { Figure, WidgetFigures } from './widget-figures';

const won = (amount: number) => new Intl.NumberFormat(intlLocale(), { style: 'currency', currency: 'KRW', maximumFractionDigits: 0 }).format(amount);

function Card({ figure, to, title, testId, children }: { figure: Figure<unknown> | undefined; to: string; title: string; testId: string; children: () => React.ReactNode }) {
  return (
    <LocaleLink to={to} className="dash-widget card" data-testid={testId}>
      <span className="muted">{title}</span>
      {figure?.ok ? children() : <strong>-</strong>}
    </LocaleLink>
  );
}

export function DashboardWidgets({ figures }: { figures: WidgetFigures | null }) {
  const t = useT();
  const w = (key: string, values?: Record<string, string | number>) => t(`roasting.dashboard.widgets.${key}`, values);
  const { fmtKg } = useWeightUnit();
  const failed = figures !== null && [figures.today, figures.stock, figures.delivery, figures.cupping].some((figure) => !figure.ok);
  return (
    <section className="dash-widgets-wrap">
      {failed && <p className="form-error" role="alert" data-testid="dash-widgets-error">{w('loadError')}</p>}
      <div className="dash-widgets">
        <Card figure={figures?.today} to="/roasting-logs" title={w('today')} testId="dash-widget-today">
          {() => figures?.today.ok && (
            <>
              <strong>{w('todayCount', { count: figures.today.value.count })}</strong>
              <span>{w('totalProduced', { amount: fmtKg(figures.today.value.producedGrams / 1000) })}</span>
            </>
          )}
        </Card>
        <Card figure={figures?.stock} to="/factory/inventory" title={w('stock')} testId="dash-widget-stock">
          {() => figures?.stock.ok && (
            <>
              <strong>{fmtKg(figures.stock.value.totalKg)}</strong>
              <span className={figures.stock.value.lowCount > 0 ? 'dash-warn' : undefined}>
                {figures.stock.value.lowCount > 0 ? w('lowLots', { count: figures.stock.value.lowCount }) : w('stockGood')}
              </span>
            </>
          )}
        </Card>
        <Card figure={figures?.delivery} to="/factory/delivery" title={w('delivery')} testId="dash-widget-delivery">
          {() => figures?.delivery.ok && (
            <>
              <strong>{w('deliveryCount', { count: figures.delivery.value.count, amount: won(figures.delivery.value.totalWon) })}</strong>
              {figures.delivery.value.outstandingWon > 0 && <span className="dash-blink">{w('outstanding', { amount: won(figures.delivery.value.outstandingWon) })}</span>}
            </>
          )}
        </Card>
        <Card figure={figures?.cupping} to="/cupping" title={w('cupping')} testId="dash-widget-cupping">
          {() => figures?.cupping.ok && (
            <>
              <strong>{w('cuppingCount', { count: figures.cupping.value.count })}</strong>
              <span>{figures.cupping.value.averageScore > 0 ? w('averageScore', { score: figures.cupping.value.averageScore.toFixed(1) }) : w('noCupping')}</span>
            </>
          )}
        </Card>
      </div>
    </section>
  );
}
