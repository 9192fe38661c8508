// One template as a card: what it suits, its initial controls as chips, its first milestones, and the actions.
import { useState } from 'react';

import { useT } from '../../../frame/i18n';
import { formatMilestoneTime, type Milestone, type RoastTemplate } from '../../../roasting/templates/roast-templates';
import { roastLevelName } from './roast-level-name';

const SHOWN_MILESTONES = 3;

function ControlChips({ power, airflow, drum }: { power?: number | null; airflow?: number | null; drum?: number | null }) {
  const t = useT();
  const chips = [
    power != null && t('roasting.templates.chip.power', { value: power }),
    airflow != null && t('roasting.templates.chip.airflow', { value: airflow }),
    drum != null && t('roasting.templates.chip.drum', { value: drum }),
  ].filter((chip): chip is string => Boolean(chip));
  return (
    <span className="template-chips">
      {chips.map((chip) => <span key={chip} className="template-chip">{chip}</span>)}
    </span>
  );
}

function MilestoneLine({ milestone }: { milestone: Milestone }) {
  return (
    <li className="template-milestone">
      <span className="template-milestone__time">{formatMilestoneTime(milestone.time_seconds)}</span>
      <ControlChips power={milestone.power} airflow={milestone.airflow} drum={milestone.drum_speed} />
      {milestone.note && <span className="muted">{milestone.note}</span>}
    </li>
  );
}

interface Props {
  template: RoastTemplate;
  onEdit: () => void;
  onDuplicate: () => Promise<void>;
  onDelete: () => Promise<void>;
}

export function TemplateCard({ template, onEdit, onDuplicate, onDelete }: Props) {
  const t = useT();
  const [confirming, setConfirming] = useState(false);
  const milestones = template.milestones ?? [];
  const hasControls = [template.initial_power, template.initial_airflow, template.initial_drum_speed].some((v) => v != null);

  return (
    <li className="card template-card" data-template={template.name}>
      <div className="template-card__head">
        <div>
          <h2 data-field="name">{template.name}</h2>
          {template.description && <p className="muted" data-field="description">{template.description}</p>}
        </div>
        <div className="button-row">
          {confirming ? (
            <>
              <button type="button" className="button button--danger" name="confirmDelete" onClick={() => void onDelete()}>
                {t('roasting.common.delete')}
              </button>
              <button type="button" className="button button--secondary" onClick={() => setConfirming(false)}>
                {t('common.cancel')}
              </button>
            </>
          ) : (
            <>
              <button type="button" className="button button--secondary" name="edit" onClick={onEdit}>{t('roasting.common.edit')}</button>
              <button type="button" className="button button--secondary" name="duplicate" onClick={() => void onDuplicate()}>
                {t('roasting.templates.duplicate')}
              </button>
              <button type="button" className="button button--danger-outline" name="delete" onClick={() => setConfirming(true)}>
                {t('roasting.common.delete')}
              </button>
            </>
          )}
        </div>
      </div>
      {(template.bean_type || template.roast_level || template.target_temp != null) && (
        <dl className="template-facts">
          {template.bean_type && (<><dt>{t('roasting.templates.card.bean')}</dt><dd>{template.bean_type}</dd></>)}
          {template.roast_level && (<><dt>{t('roasting.templates.card.roastLevel')}</dt><dd>{roastLevelName(t, template.roast_level)}</dd></>)}
          {template.target_temp != null && (<><dt>{t('roasting.templates.card.targetTemp')}</dt><dd>{template.target_temp}°C</dd></>)}
        </dl>
      )}
      {hasControls && (
        <div className="template-section">
          <h3>{t('roasting.templates.initialSettings')}</h3>
          <ControlChips power={template.initial_power} airflow={template.initial_airflow} drum={template.initial_drum_speed} />
        </div>
      )}
      {milestones.length > 0 && (
        <div className="template-section">
          <h3>{t('roasting.templates.milestonesCount', { count: milestones.length })}</h3>
          <ul className="template-milestones">
            {milestones.slice(0, SHOWN_MILESTONES).map((milestone, i) => <MilestoneLine key={i} milestone={milestone} />)}
          </ul>
          {milestones.length > SHOWN_MILESTONES && (
            <p className="muted">{t('roasting.templates.moreMilestones', { count: milestones.length - SHOWN_MILESTONES })}</p>
          )}
        </div>
      )}
    </li>
  );
}
