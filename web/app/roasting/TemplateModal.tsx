// Choosing a roast template for the next roast: its initial power, air and drum become the displayed control
// values (nothing is sent to the roaster).
import { useEffect, useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { Dialog } from '../../frame/Dialog';
import { LocaleLink, useT } from '../../frame/i18n';
import { getRoastLevelDisplayName, getTemplates, type RoastTemplate } from '../../roasting/templates/roast-templates';

export function TemplateModal({
  client,
  userId,
  appliedName,
  onChoose,
  onClear,
  onClose,
}: {
  client: SupabaseClient;
  userId: string;
  appliedName: string | null;
  onChoose: (template: RoastTemplate) => void;
  onClear: () => void;
  onClose: () => void;
}) {
  const t = useT();
  const [templates, setTemplates] = useState<RoastTemplate[] | null>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let stale = false;
    getTemplates(client, userId)
      .then((list) => !stale && setTemplates(list))
      .catch((error) => {
        console.warn('[live] template list failed:', error);
        if (!stale) setFailed(true);
      });
    return () => {
      stale = true;
    };
  }, [client, userId]);

  const shown = (value: number | null) => (value === null ? '-' : String(value));
  return (
    <Dialog title={t('roastingLog.templateModal.title')} wide onCancel={onClose}>
      <p className="muted">{t('roastingLog.templateModal.subtitle')}</p>
      {appliedName && <p data-testid="template-applied">{t('roastingLog.templateModal.applied', { name: appliedName })}</p>}
      {failed && <p className="notice notice--error">{t('roastingLog.templateModal.loadFailed')}</p>}
      {templates?.length === 0 && (
        <p className="muted">
          {t('roastingLog.templateModal.noTemplates')}{' '}
          <LocaleLink to="/roasting/templates">{t('roastingLog.templateModal.createTemplate')}</LocaleLink>
        </p>
      )}
      <ul className="template-list">
        {templates?.map((template) => (
          <li key={template.id}>
            <button type="button" className="template-row" data-template-id={template.id} onClick={() => onChoose(template)}>
              <strong>{template.name}</strong>
              {template.description && <span className="muted">{template.description}</span>}
              <span className="template-row__figures">
                {template.bean_type && <span>{template.bean_type}</span>}
                {template.roast_level && <span>{getRoastLevelDisplayName(template.roast_level)}</span>}
                {template.target_temp !== null && <span>{t('roastingLog.templateModal.target', { temp: template.target_temp })}</span>}
                <span>{t('roastingLog.templateModal.power', { value: shown(template.initial_power) })}</span>
                <span>{t('roastingLog.templateModal.airflow', { value: shown(template.initial_airflow) })}</span>
                <span>{t('roastingLog.templateModal.drum', { value: shown(template.initial_drum_speed) })}</span>
                <span>{t('roastingLog.templateModal.milestones', { count: template.milestones?.length ?? 0 })}</span>
              </span>
            </button>
          </li>
        ))}
      </ul>
      <div className="button-row">
        <LocaleLink to="/roasting/templates" className="button button--text">
          {t('roastingLog.templateModal.manageTemplate')}
        </LocaleLink>
        {appliedName && (
          <button type="button" className="button button--secondary" onClick={onClear}>
            {t('roastingLog.templateModal.clearTemplate')}
          </button>
        )}
        <button type="button" className="button" onClick={onClose}>
          {t('roastingLog.templateModal.close')}
        </button>
      </div>
    </Dialog>
  );
}
