// The template form: name, description, bean, roast level, target temperature, initial controls, milestone rows
// ("MM:SS" times) and notes. The first problem found is alerted and nothing is saved.
import { useState } from 'react';

import { createClient } from '../../../frame/cloud';
import { Dialog } from '../../../frame/Dialog';
import { Field } from '../../../frame/FormParts';
import { useT } from '../../../frame/i18n';
import { useInFlight } from '../../../frame/use-in-flight';
import { createTemplate, ROAST_LEVEL_OPTIONS, type RoastTemplate, updateTemplate } from '../../../roasting/templates/roast-templates';
import {
  EMPTY_TEMPLATE_FORM,
  formOfTemplate,
  type MilestoneRow,
  nextMilestoneRow,
  type TemplateForm,
  type TemplateProblem,
  templateFields,
  validateTemplateForm,
} from '../../../roasting/templates/template-form';
import { roastLevelName } from './roast-level-name';

interface Props {
  userId: string;
  template: RoastTemplate | null;
  onClose: () => void;
  onSaved: (template: RoastTemplate) => void;
}

type TextField = Exclude<keyof TemplateForm, 'milestones'>;

export function TemplateFormDialog({ userId, template, onClose, onSaved }: Props) {
  const t = useT();
  const [form, setForm] = useState<TemplateForm>(template ? formOfTemplate(template) : EMPTY_TEMPLATE_FORM);
  const [busy, runOnce] = useInFlight();
  const set = (key: TextField) => (event: { target: { value: string } }) => setForm({ ...form, [key]: event.target.value });
  const setRow = (index: number, key: keyof MilestoneRow, value: string) =>
    setForm({ ...form, milestones: form.milestones.map((row, i) => (i === index ? { ...row, [key]: value } : row)) });
  const f = (key: string) => t(`roasting.templates.form.${key}`);

  const problemText = (problem: TemplateProblem) => {
    switch (problem.key) {
      case 'templates.alertNameRequired':
        return t('roasting.templates.alertNameRequired');
      case 'templates.validation.notANumber':
        return t('roasting.templates.validation.notANumber', { label: t(`roasting.${problem.label}`) });
      case 'templates.validation.outOfRange':
        return t('roasting.templates.validation.outOfRange', { label: t(`roasting.${problem.label}`), min: problem.min, max: problem.max });
      default:
        return t('roasting.templates.validation.milestoneRange', { n: problem.index });
    }
  };

  const submit = () =>
    runOnce(async () => {
      const problem = validateTemplateForm(form);
      if (problem) {
        window.alert(problemText(problem));
        return;
      }
      try {
        const fields = templateFields(form, template !== null);
        onSaved(template ? await updateTemplate(createClient(), template.id, fields) : await createTemplate(createClient(), userId, fields));
      } catch {
        window.alert(t('roasting.templates.saveFailed'));
      }
    });

  return (
    <Dialog wide title={t(template ? 'roasting.templates.modalEditTitle' : 'roasting.templates.modalNewTitle')} onCancel={onClose}>
      <form className="stack-form dialog-form template-form" onSubmit={(event) => { event.preventDefault(); void submit(); }}>
        <Field label={f('nameLabel')}><input name="name" value={form.name} onChange={set('name')} /></Field>
        <Field label={f('descLabel')}><input name="description" value={form.description} onChange={set('description')} /></Field>
        <div className="template-grid">
          <Field label={f('beanTypeLabel')}><input name="beanType" value={form.beanType} onChange={set('beanType')} /></Field>
          <Field label={f('roastLevelLabel')}>
            <select name="roastLevel" value={form.roastLevel} onChange={set('roastLevel')}>
              <option value="">{f('roastLevelNone')}</option>
              {ROAST_LEVEL_OPTIONS.map((option) => <option key={option.value} value={option.value}>{roastLevelName(t, option.value)}</option>)}
            </select>
          </Field>
          <Field label={f('targetTempLabel')}><input name="targetTemp" inputMode="decimal" value={form.targetTemp} onChange={set('targetTemp')} /></Field>
          <Field label={f('powerLabel')}><input name="power" inputMode="decimal" value={form.power} onChange={set('power')} /></Field>
          <Field label={f('airflowLabel')}><input name="airflow" inputMode="decimal" value={form.airflow} onChange={set('airflow')} /></Field>
          <Field label={f('drumSpeedLabel')}><input name="drumSpeed" inputMode="decimal" value={form.drumSpeed} onChange={set('drumSpeed')} /></Field>
        </div>
        <fieldset className="plain-fieldset template-milestone-rows">
          <div className="template-milestone-rows__head">
            <legend>{t('roasting.templates.milestonesHeader')}</legend>
            <button type="button" className="button button--secondary" name="addMilestone"
              onClick={() => setForm({ ...form, milestones: [...form.milestones, nextMilestoneRow(form.milestones)] })}>
              {t('roasting.templates.addMilestone')}
            </button>
          </div>
          {form.milestones.length === 0 ? (
            <p className="muted">{t('roasting.templates.milestonesEmpty')}</p>
          ) : (
            <div className="template-milestone-row template-milestone-row--labels" aria-hidden="true">
              {(['time', 'power', 'airflow', 'drum', 'note'] as const).map((key) => <span key={key}>{t(`roasting.templates.milestone.${key}`)}</span>)}
            </div>
          )}
          {form.milestones.map((row, i) => (
            <div key={i} className="template-milestone-row" data-milestone={i + 1}>
              <input name="time" aria-label={t('roasting.templates.milestone.time')} placeholder="MM:SS" value={row.time} onChange={(e) => setRow(i, 'time', e.target.value)} />
              <input name="power" aria-label={t('roasting.templates.milestone.power')} placeholder={t('roasting.templates.milestone.power')} inputMode="decimal" value={row.power} onChange={(e) => setRow(i, 'power', e.target.value)} />
              <input name="airflow" aria-label={t('roasting.templates.milestone.airflow')} placeholder={t('roasting.templates.milestone.airflow')} inputMode="decimal" value={row.airflow} onChange={(e) => setRow(i, 'airflow', e.target.value)} />
              <input name="drumSpeed" aria-label={t('roasting.templates.milestone.drum')} placeholder={t('roasting.templates.milestone.drum')} inputMode="decimal" value={row.drumSpeed} onChange={(e) => setRow(i, 'drumSpeed', e.target.value)} />
              <input name="note" aria-label={t('roasting.templates.milestone.note')} placeholder={t('roasting.templates.milestone.note')} value={row.note} onChange={(e) => setRow(i, 'note', e.target.value)} />
              <button type="button" className="icon-button" name="removeMilestone" aria-label={t('roasting.templates.milestone.remove')}
                onClick={() => setForm({ ...form, milestones: form.milestones.filter((_, j) => j !== i) })}>✕</button>
            </div>
          ))}
        </fieldset>
        <Field label={f('notesLabel')}><textarea name="notes" rows={2} value={form.notes} onChange={set('notes')} /></Field>
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onClose}>{t('common.cancel')}</button>
          <button type="submit" className="button" disabled={busy}>{busy ? t('common.saving') : t('common.save')}</button>
        </div>
      </form>
    </Dialog>
  );
}
