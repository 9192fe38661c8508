// The device tab's line about the roasting plan being followed, and the dialog at its end.
import { Dialog } from '../../frame/Dialog';
import { useT } from '../../frame/i18n';
import { planProgress } from '../../roasting/plan-follow/plan-item';
import type { RoastingPlan, RoastingPlanItem } from '../../roasting/plans/roasting-plans';

export function PlanBanner({ plan, current, onEditNext }: { plan: RoastingPlan; current: RoastingPlanItem | null; onEditNext: () => void }) {
  const t = useT();
  const { done, total } = planProgress(plan);
  return (
    <div className="plan-banner" data-testid="plan-banner">
      <strong>{t('roastingLog.plan.bannerProgress', { done, total })}</strong>
      {current && <span>{t('roastingLog.plan.bannerCurrent', { name: current.label || current.bean_name })}</span>}
      <button type="button" className="button button--secondary" onClick={onEditNext}>
        {t('roastingLog.plan.editNext')}
      </button>
    </div>
  );
}

export function PlanFinishedDialog({ onStay, onLeave }: { onStay: () => void; onLeave: () => void }) {
  const t = useT();
  return (
    <Dialog title={t('roastingLog.plan.finishedTitle')} onCancel={onStay}>
      <p>{t('roastingLog.plan.finishedMsg')}</p>
      <div className="button-row">
        <button type="button" className="button button--secondary" onClick={onStay}>
          {t('roastingLog.plan.yes')}
        </button>
        <button type="button" className="button" onClick={onLeave}>
          {t('roastingLog.plan.no')}
        </button>
      </div>
    </Dialog>
  );
}
