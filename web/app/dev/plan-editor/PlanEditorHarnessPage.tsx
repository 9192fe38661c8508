// Development page for the plan editor: opens it in create mode as the dashboard does, and in edit mode on the
// user's active plan and the stored current item as the live screen does. Shows the active plan it found.
import { useCallback, useEffect, useState } from 'react';

import { createClient } from '../../../frame/cloud';
import { useLocaleText } from '../../../frame/i18n';
import { useSignedIn } from '../../../frame/SignedInFrame';
import { fetchActivePlan, getActivePlanItemId, type RoastingPlan } from '../../../roasting/plans/roasting-plans';
import { PlanEditorDialog } from '../../roasting/plan/PlanEditorDialog';

export function PlanEditorHarnessPage() {
  const text = useLocaleText();
  const { user } = useSignedIn();
  const [plan, setPlan] = useState<RoastingPlan | null | undefined>(undefined);
  const [open, setOpen] = useState<'create' | 'edit' | null>(null);

  const reload = useCallback(() => {
    void fetchActivePlan({ client: createClient() }, user.id).then(setPlan);
  }, [user.id]);
  useEffect(reload, [reload]);

  return (
    <main className="page page--narrow">
      <h1>{text({ ko: '플랜 편집기', en: 'Plan editor' })}</h1>
      <section className="card" data-active-plan={plan === undefined ? 'loading' : plan?.id ?? 'none'}>
        <h2>{text({ ko: '활성 플랜', en: 'Active plan' })}</h2>
        {plan ? (
          <>
            <p data-field="planName">{plan.name}</p>
            <ol>
              {plan.items.map((item) => <li key={item.id} data-item-status={item.status}>{item.label}</li>)}
            </ol>
          </>
        ) : (
          <p className="muted">{text({ ko: '없음', en: 'None' })}</p>
        )}
        <div className="button-row">
          <button type="button" className="button" name="openCreate" onClick={() => setOpen('create')}>
            {text({ ko: '새 플랜', en: 'New plan' })}
          </button>
          <button type="button" className="button button--secondary" name="openEdit" disabled={!plan} onClick={() => setOpen('edit')}>
            {text({ ko: '플랜 수정', en: 'Edit plan' })}
          </button>
        </div>
      </section>
      {open === 'create' && <PlanEditorDialog mode="create" userId={user.id} onClose={() => setOpen(null)} />}
      {open === 'edit' && plan && (
        <PlanEditorDialog mode="edit" userId={user.id} plan={plan} currentItemId={getActivePlanItemId()}
          onClose={() => setOpen(null)} onSaved={reload} />
      )}
    </main>
  );
}
