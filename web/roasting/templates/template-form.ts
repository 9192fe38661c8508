// The template form's text fields, checked in a fixed order, and the columns they become: trimmed texts, parsed
// numbers, milestones with their time in seconds. On create an empty field is left out; on edit it is written as
// null, since a field left out of an update keeps its old value.
import {
  formatMilestoneTime,
  type Milestone,
  parseTimeToSeconds,
  type RoastTemplate,
  type TemplateFields,
} from './roast-templates';

export interface MilestoneRow {
  time: string;
  power: string;
  airflow: string;
  drumSpeed: string;
  note: string;
}

export interface TemplateForm {
  name: string;
  description: string;
  beanType: string;
  roastLevel: string;
  targetTemp: string;
  power: string;
  airflow: string;
  drumSpeed: string;
  notes: string;
  milestones: MilestoneRow[];
}

export type TemplateProblem =
  | { key: 'templates.alertNameRequired' }
  | { key: 'templates.validation.notANumber'; label: string }
  | { key: 'templates.validation.outOfRange'; label: string; min: number; max: number }
  | { key: 'templates.validation.milestoneRange'; index: number };

interface Range {
  label: string;
  min: number;
  max: number;
}

const POWER: Range = { label: 'templates.fields.power', min: 0, max: 100 };
const AIRFLOW: Range = { label: 'templates.fields.airflow', min: 0, max: 100 };
const DRUM: Range = { label: 'templates.fields.drumSpeed', min: 0, max: 1000 };
const TARGET: Range = { label: 'templates.fields.targetTemp', min: 0, max: 500 };

// The order the fields are checked in; the first problem is the one shown.
const NUMBER_FIELDS: readonly [keyof TemplateForm, Range][] = [
  ['targetTemp', TARGET],
  ['power', POWER],
  ['airflow', AIRFLOW],
  ['drumSpeed', DRUM],
];
const MILESTONE_FIELDS: readonly [keyof MilestoneRow, Range][] = [
  ['power', POWER],
  ['airflow', AIRFLOW],
  ['drumSpeed', DRUM],
];

export const EMPTY_TEMPLATE_FORM: TemplateForm = {
  name: '', description: '', beanType: '', roastLevel: '', targetTemp: '', power: '', airflow: '', drumSpeed: '',
  notes: '', milestones: [],
};

const numberOf = (text: string): number | null => (text.trim() === '' ? null : Number(text.trim()));
const inRange = (value: number, range: Range) => Number.isFinite(value) && value >= range.min && value <= range.max;

export function validateTemplateForm(form: TemplateForm): TemplateProblem | null {
  if (!form.name.trim()) return { key: 'templates.alertNameRequired' };
  for (const [field, range] of NUMBER_FIELDS) {
    const value = numberOf(form[field] as string);
    if (value === null) continue;
    if (!Number.isFinite(value)) return { key: 'templates.validation.notANumber', label: range.label };
    if (!inRange(value, range)) return { key: 'templates.validation.outOfRange', ...range };
  }
  for (const [i, row] of form.milestones.entries()) {
    for (const [field, range] of MILESTONE_FIELDS) {
      const value = numberOf(row[field]);
      if (value !== null && !inRange(value, range)) return { key: 'templates.validation.milestoneRange', index: i + 1 };
    }
  }
  return null;
}

function milestoneOf(row: MilestoneRow): Milestone {
  const milestone: Milestone = { time_seconds: parseTimeToSeconds(row.time) };
  const power = numberOf(row.power);
  const airflow = numberOf(row.airflow);
  const drum = numberOf(row.drumSpeed);
  if (power !== null) milestone.power = power;
  if (airflow !== null) milestone.airflow = airflow;
  if (drum !== null) milestone.drum_speed = drum;
  if (row.note.trim()) milestone.note = row.note.trim();
  return milestone;
}

// The columns to write; `editing` turns an empty field into null so the update clears it.
export function templateFields(form: TemplateForm, editing: boolean): TemplateFields {
  const empty = editing ? null : undefined;
  const text = (value: string) => value.trim() || empty;
  const number = (value: string) => numberOf(value) ?? empty;
  return {
    name: form.name.trim(),
    description: text(form.description),
    bean_type: text(form.beanType),
    roast_level: form.roastLevel || empty,
    target_temp: number(form.targetTemp),
    initial_power: number(form.power),
    initial_airflow: number(form.airflow),
    initial_drum_speed: number(form.drumSpeed),
    milestones: form.milestones.length ? form.milestones.map(milestoneOf) : empty,
    notes: text(form.notes),
  };
}

const textOf = (value: number | null | undefined) => (value === null || value === undefined ? '' : String(value));

export function formOfTemplate(template: RoastTemplate): TemplateForm {
  return {
    name: template.name,
    description: template.description ?? '',
    beanType: template.bean_type ?? '',
    roastLevel: template.roast_level ?? '',
    targetTemp: textOf(template.target_temp),
    power: textOf(template.initial_power),
    airflow: textOf(template.initial_airflow),
    drumSpeed: textOf(template.initial_drum_speed),
    notes: template.notes ?? '',
    milestones: (template.milestones ?? []).map((m) => ({
      time: formatMilestoneTime(m.time_seconds),
      power: textOf(m.power),
      airflow: textOf(m.airflow),
      drumSpeed: textOf(m.drum_speed),
      note: m.note ?? '',
    })),
  };
}

// A new milestone row one minute after the last one, or at one minute.
export function nextMilestoneRow(rows: readonly MilestoneRow[]): MilestoneRow {
  const last = rows.at(-1);
  const seconds = last ? parseTimeToSeconds(last.time) + 60 : 60;
  return { time: formatMilestoneTime(seconds), power: '', airflow: '', drumSpeed: '', note: '' };
}
