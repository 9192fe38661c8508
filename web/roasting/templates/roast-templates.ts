// Roast templates in the cloud and the small conversions around them: milestone times as "MM:SS" text, roast level
// names, and the values a template hands to the live screen. Every cloud function rejects with the service's error.
import type { SupabaseClient } from '@supabase/supabase-js';

export type RoastLevel = 'light' | 'medium-light' | 'medium' | 'medium-dark' | 'dark';

export const ROAST_LEVEL_OPTIONS: readonly { value: RoastLevel; label: string }[] = [
  { value: 'light', label: '라이트' },
  { value: 'medium-light', label: '미디엄 라이트' },
  { value: 'medium', label: '미디엄' },
  { value: 'medium-dark', label: '미디엄 다크' },
  { value: 'dark', label: '다크' },
];

export const COPY_SUFFIX = ' (복사본)';
export const TEMPLATE_NOT_FOUND = 'Template not found';

export interface Milestone {
  time_seconds: number;
  power?: number;
  airflow?: number;
  drum_speed?: number;
  note?: string;
}

// The columns a user writes; null clears a column on update.
export interface TemplateFields {
  name?: string;
  description?: string | null;
  bean_type?: string | null;
  roast_level?: string | null;
  target_temp?: number | null;
  initial_power?: number | null;
  initial_airflow?: number | null;
  initial_drum_speed?: number | null;
  milestones?: Milestone[] | null;
  notes?: string | null;
}

export interface RoastTemplate extends Required<TemplateFields> {
  id: string;
  user_id: string;
  name: string;
  created_at: string;
  updated_at: string;
}

export interface AppliedTemplate {
  initialPower: number | null;
  initialAirflow: number | null;
  initialDrumSpeed: number | null;
  targetTemp: number | null;
  milestones: Milestone[];
  templateName: string;
  beanType: string | null;
  roastLevel: string | null;
  notes: string | null;
}

export interface CurrentSettings {
  power?: number;
  airflow?: number;
  drumSpeed?: number;
  beanType?: string;
  roastLevel?: string;
  description?: string;
  targetTemp?: number;
  milestones?: Milestone[];
  notes?: string;
}

const FIELD_COLUMNS = [
  'name', 'description', 'bean_type', 'roast_level', 'target_temp', 'initial_power', 'initial_airflow',
  'initial_drum_speed', 'milestones', 'notes',
] as const;

function pick(fields: TemplateFields): TemplateFields {
  const out: Record<string, unknown> = {};
  for (const column of FIELD_COLUMNS) {
    if (fields[column] !== undefined) out[column] = fields[column];
  }
  return out as TemplateFields;
}

export async function getTemplates(client: SupabaseClient, userId: string): Promise<RoastTemplate[]> {
  const { data, error } = await client
    .from('roasting_templates')
    .select('*')
    .eq('user_id', userId)
    .order('created_at', { ascending: false });
  if (error) throw error;
  return (data ?? []) as RoastTemplate[];
}

export async function createTemplate(client: SupabaseClient, userId: string, fields: TemplateFields): Promise<RoastTemplate> {
  const { data, error } = await client
    .from('roasting_templates')
    .insert({ user_id: userId, ...pick(fields) })
    .select()
    .single();
  if (error) throw error;
  return data as RoastTemplate;
}

export async function updateTemplate(client: SupabaseClient, id: string, fields: TemplateFields): Promise<RoastTemplate> {
  const { data, error } = await client
    .from('roasting_templates')
    .update({ ...pick(fields), updated_at: new Date().toISOString() })
    .eq('id', id)
    .select()
    .single();
  if (error) throw error;
  return data as RoastTemplate;
}

export async function deleteTemplate(client: SupabaseClient, id: string): Promise<void> {
  const { error } = await client.from('roasting_templates').delete().eq('id', id);
  if (error) throw error;
}

async function readTemplate(client: SupabaseClient, id: string): Promise<RoastTemplate | null> {
  const { data, error } = await client.from('roasting_templates').select('*').eq('id', id).maybeSingle();
  if (error) throw error;
  return (data as RoastTemplate | null) ?? null;
}

export async function duplicateTemplate(
  client: SupabaseClient,
  id: string,
  userId: string,
  name?: string,
): Promise<RoastTemplate> {
  const original = await readTemplate(client, id);
  if (!original) throw new Error(TEMPLATE_NOT_FOUND);
  return createTemplate(client, userId, { ...pick(original), name: name ?? `${original.name}${COPY_SUFFIX}` });
}

export async function applyTemplate(client: SupabaseClient, id: string): Promise<AppliedTemplate | null> {
  const template = await readTemplate(client, id);
  if (!template) return null;
  return {
    initialPower: template.initial_power ?? null,
    initialAirflow: template.initial_airflow ?? null,
    initialDrumSpeed: template.initial_drum_speed ?? null,
    targetTemp: template.target_temp ?? null,
    milestones: template.milestones ?? [],
    templateName: template.name,
    beanType: template.bean_type ?? null,
    roastLevel: template.roast_level ?? null,
    notes: template.notes ?? null,
  };
}

export function createTemplateFromCurrentSettings(
  client: SupabaseClient,
  userId: string,
  name: string,
  settings: CurrentSettings,
): Promise<RoastTemplate> {
  return createTemplate(client, userId, {
    name,
    description: settings.description,
    bean_type: settings.beanType,
    roast_level: settings.roastLevel,
    target_temp: settings.targetTemp,
    initial_power: settings.power,
    initial_airflow: settings.airflow,
    initial_drum_speed: settings.drumSpeed,
    milestones: settings.milestones,
    notes: settings.notes,
  });
}

const pad2 = (n: number) => String(n).padStart(2, '0');

export function formatMilestoneTime(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${pad2(Math.floor(whole / 60))}:${pad2(whole % 60)}`;
}

const wholeOrZero = (text: string) => {
  const value = Number.parseInt(text.trim(), 10);
  return Number.isFinite(value) ? value : 0;
};

export function parseTimeToSeconds(text: string): number {
  const parts = text.split(':');
  const seconds = parts.length === 2 ? wholeOrZero(parts[0]) * 60 + wholeOrZero(parts[1]) : wholeOrZero(text);
  return Math.max(0, seconds);
}

export function getRoastLevelDisplayName(value: string | null | undefined): string {
  if (!value) return '-';
  return ROAST_LEVEL_OPTIONS.find((option) => option.value === value)?.label ?? value;
}
