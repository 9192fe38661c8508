// Roast templates through the real client and crema-cloud: newest first, a duplicate carrying every field under
// its new name, a cleared field stored as cleared, the values applied to the live screen, and the service's own
// errors handed to the caller.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import {
  applyTemplate,
  createTemplate,
  createTemplateFromCurrentSettings,
  deleteTemplate,
  duplicateTemplate,
  getTemplates,
  TEMPLATE_NOT_FOUND,
  updateTemplate,
} from '../../web/roasting/templates/roast-templates';
import { type Gateway, startGateway, USER_A, USER_B } from './gateway';

let gw: Gateway;

beforeAll(async () => {
  gw = await startGateway();
});

afterAll(async () => {
  await gw?.stop();
});

describe('roast templates', () => {
  it('duplicates every field under the copy name, newest first, and clears a field on update', async () => {
    const client = gw.client(gw.userToken(USER_A));
    const original = await createTemplate(client, USER_A, {
      name: 'Ethiopia Light', description: 'floral', bean_type: 'Ethiopia', roast_level: 'light', target_temp: 205,
      initial_power: 80, initial_airflow: 30, initial_drum_speed: 60, notes: 'watch FC',
      milestones: [{ time_seconds: 150, power: 70 }],
    });
    const copy = await duplicateTemplate(client, original.id, USER_A);
    const named = await duplicateTemplate(client, original.id, USER_A, 'Guji');
    const strip = ({ id, name, created_at, updated_at, ...rest }: Record<string, unknown>) => rest;
    expect(copy.name).toBe('Ethiopia Light (복사본)');
    expect(strip(copy)).toEqual(strip(original));
    expect((await getTemplates(client, USER_A)).map((t) => t.name)).toEqual(['Guji', 'Ethiopia Light (복사본)', 'Ethiopia Light']);

    const edited = await updateTemplate(client, named.id, { description: null, milestones: null, initial_power: 75 });
    expect([edited.description, edited.milestones, edited.initial_power, edited.notes]).toEqual([null, null, 75, 'watch FC']);
    expect(edited.updated_at > named.updated_at).toBe(true);

    await deleteTemplate(client, copy.id);
    expect((await getTemplates(client, USER_A)).map((t) => t.name)).toEqual(['Guji', 'Ethiopia Light']);
    // Someone else sees none of them and cannot copy them.
    expect(await getTemplates(gw.client(gw.userToken(USER_B)), USER_A)).toEqual([]);
    await expect(duplicateTemplate(gw.client(gw.userToken(USER_B)), original.id, USER_B)).rejects.toThrow(TEMPLATE_NOT_FOUND);
  });

  it('applies a template, and one without controls leaves them unset', async () => {
    const client = gw.client(gw.userToken(USER_A));
    const bare = await createTemplateFromCurrentSettings(client, USER_A, 'Bare', { beanType: 'Kenya' });
    expect(await applyTemplate(client, bare.id)).toEqual({
      initialPower: null, initialAirflow: null, initialDrumSpeed: null, targetTemp: null, milestones: [],
      templateName: 'Bare', beanType: 'Kenya', roastLevel: null, notes: null,
    });
    const full = await createTemplateFromCurrentSettings(client, USER_A, 'Full',
      { power: 90, airflow: 40, drumSpeed: 55, targetTemp: 210, milestones: [{ time_seconds: 60, airflow: 50 }] });
    expect(await applyTemplate(client, full.id)).toMatchObject({
      initialPower: 90, initialAirflow: 40, initialDrumSpeed: 55, targetTemp: 210, milestones: [{ time_seconds: 60, airflow: 50 }],
    });
    expect(await applyTemplate(client, '00000000-0000-4000-8000-0000000000ff')).toBeNull();
  });

  it.each([
    ['a name the table refuses', () => createTemplate(gw.client(gw.userToken(USER_A)), USER_A, { name: null as unknown as string }), '23502'],
    ['a power out of range', () => createTemplate(gw.client(gw.userToken(USER_A)), USER_A, { name: 'x', initial_power: 120 }), '23514'],
    ['a row for another user', () => createTemplate(gw.client(gw.userToken(USER_A)), USER_B, { name: 'x' }), '42501'],
  ])('rejects with the service error for %s', async (_, call, code) => {
    await expect(call()).rejects.toMatchObject({ code });
  });
});
