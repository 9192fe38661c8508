import { describe, expect, it } from 'vitest';

import { formatMilestoneTime, getRoastLevelDisplayName, parseTimeToSeconds } from './roast-templates';
import { EMPTY_TEMPLATE_FORM, type MilestoneRow, nextMilestoneRow, type TemplateForm, templateFields, validateTemplateForm } from './template-form';

const row = (time: string, values: Partial<MilestoneRow> = {}): MilestoneRow => ({
  time, power: '', airflow: '', drumSpeed: '', note: '', ...values,
});
const form = (values: Partial<TemplateForm>): TemplateForm => ({ ...EMPTY_TEMPLATE_FORM, name: 'Ethiopia Light', ...values });

describe('milestone times', () => {
  it.each([
    ['2:30', 150],
    ['02:30', 150],
    ['90', 90],
    ['abc', 0],
    ['-5', 0],
    ['-1:30', 0],
    ['', 0],
    ['1:xx', 60],
  ])('reads %j as %i seconds', (text, seconds) => {
    expect(parseTimeToSeconds(text)).toBe(seconds);
  });

  it.each([
    [0, '00:00'],
    [150, '02:30'],
    [600, '10:00'],
    [3725, '62:05'],
  ])('writes %i seconds as %s', (seconds, text) => {
    expect(formatMilestoneTime(seconds)).toBe(text);
  });

  it.each([
    ['no milestone yet', [], 60],
    ['after 2:30', [row('1:00'), row('2:30')], 210],
    ['after an unreadable time', [row('soon')], 60],
  ])('proposes the next milestone %s', (_, rows, seconds) => {
    expect(parseTimeToSeconds(nextMilestoneRow(rows).time)).toBe(seconds);
  });
});

describe('roast level names', () => {
  it.each([
    ['medium-light', '미디엄 라이트'],
    ['dark', '다크'],
    ['cinnamon', 'cinnamon'],
    [null, '-'],
    ['', '-'],
  ])('shows %j as %s', (value, name) => {
    expect(getRoastLevelDisplayName(value)).toBe(name);
  });
});

describe('template form checks, first problem only', () => {
  it.each([
    ['a blank name', form({ name: '  ', power: '120' }), { key: 'templates.alertNameRequired' }],
    ['power of 120', form({ power: '120' }),
      { key: 'templates.validation.outOfRange', label: 'templates.fields.power', min: 0, max: 100 }],
    ['a power that is no number', form({ power: 'abc' }), { key: 'templates.validation.notANumber', label: 'templates.fields.power' }],
    ['target temperature before power', form({ targetTemp: '600', power: '120' }),
      { key: 'templates.validation.outOfRange', label: 'templates.fields.targetTemp', min: 0, max: 500 }],
    ['airflow before drum speed', form({ airflow: '-1', drumSpeed: 'x' }),
      { key: 'templates.validation.outOfRange', label: 'templates.fields.airflow', min: 0, max: 100 }],
    ['drum speed of 1001', form({ drumSpeed: '1001' }),
      { key: 'templates.validation.outOfRange', label: 'templates.fields.drumSpeed', min: 0, max: 1000 }],
    ['the controls before the milestones', form({ drumSpeed: '2000', milestones: [row('1:00', { power: '200' })] }),
      { key: 'templates.validation.outOfRange', label: 'templates.fields.drumSpeed', min: 0, max: 1000 }],
    ['milestone 2 with drum 2000', form({ milestones: [row('1:00', { drumSpeed: '1000' }), row('2:00', { drumSpeed: '2000' })] }),
      { key: 'templates.validation.milestoneRange', index: 2 }],
    ['a milestone power that is no number', form({ milestones: [row('1:00', { power: 'max' })] }),
      { key: 'templates.validation.milestoneRange', index: 1 }],
    ['the edges of every range', form({ targetTemp: '500', power: '0', airflow: '100', drumSpeed: '1000',
      milestones: [row('1:00', { power: '100', airflow: '0', drumSpeed: '0' })] }), null],
    ['a name and nothing else', form({}), null],
  ])('%s', (_, values, problem) => {
    expect(validateTemplateForm(values)).toEqual(problem);
  });
});

describe('stored template values', () => {
  const filled = form({
    name: '  Kenya Fast ', description: ' bright ', beanType: ' Kenya AA ', roastLevel: 'medium', targetTemp: '205.5',
    power: '80', airflow: '', drumSpeed: '60', notes: '  ',
    milestones: [row('2:30', { power: '70', note: ' lower gas ' }), row('5', { airflow: '40', drumSpeed: '55' })],
  });

  it('trims texts, parses numbers and times, and leaves empty fields out of a new template', () => {
    expect(JSON.parse(JSON.stringify(templateFields(filled, false)))).toEqual({
      name: 'Kenya Fast', description: 'bright', bean_type: 'Kenya AA', roast_level: 'medium', target_temp: 205.5,
      initial_power: 80, initial_drum_speed: 60,
      milestones: [{ time_seconds: 150, power: 70, note: 'lower gas' }, { time_seconds: 5, airflow: 40, drum_speed: 55 }],
    });
  });

  it('writes cleared fields as null when editing, so the update clears them', () => {
    const cleared = templateFields(form({ description: '', roastLevel: '', power: '', milestones: [] }), true);
    expect(cleared).toMatchObject({ description: null, roast_level: null, initial_power: null, milestones: null, notes: null });
  });
});
