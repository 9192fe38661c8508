import { describe, expect, it } from 'vitest';

import { MemoryStore } from '../session/testing/session-harness';
import {
  DEFAULT_GRAPH_SETTINGS,
  editGraphSetting,
  GRAPH_SETTINGS_KEY,
  LEGACY_ET_ROR_COLOR,
  loadGraphSettings,
  readGraphSettings,
  storeGraphSettings,
  type GraphSettingKey,
  type GraphSettings,
  type GraphSettingsCloud,
} from './graph-settings';

const defaults = (): GraphSettings => ({ ...DEFAULT_GRAPH_SETTINGS });

describe('editing a chart setting', () => {
  it.each<[GraphSettingKey, unknown, boolean]>([
    ['minTime', 899, true],
    ['minTime', 900, false],
    ['maxTime', 60, true],
    ['maxTime', 59, false],
    ['maxTime', -60, false],
    ['minTemp', 299, true],
    ['maxTemp', 70, false],
    ['minRor', 30, false],
    ['maxRor', -9, true],
    ['rorInterval', 0, false],
    ['rorInterval', 120, true],
    ['rorStepSize', 31, false],
    ['updateInterval', 0.1, true],
    ['updateInterval', 1.1, false],
    ['autoExtendTimeStep', 1800, true],
    ['autoExtendTempStep', 101, false],
    ['autoExtendRorStep', 50, true],
    ['btColor', '#123abc', true],
    ['btColor', 'red', false],
    ['eventDisplayMode', 'vertical', true],
    ['eventDisplayMode', 'dots', false],
    ['alertLeadSec', 90, true],
    ['alertLeadSec', 45, false],
    ['alertSoundEnabled', 'yes', false],
    ['minTemp', Number.NaN, false],
    ['maxTemp', '350', false],
  ])('%s = %s accepted: %s', (key, value, accepted) => {
    const before = defaults();
    const after = editGraphSetting(before, key, value);
    if (accepted) expect(after[key]).toBe(value);
    else expect(after).toBe(before);
  });

  it.each<[GraphSettingKey, number, GraphSettingKey]>([
    ['maxTime', 1200, 'autoExtendTime'],
    ['minTemp', 50, 'autoExtendTemp'],
    ['maxRor', 40, 'autoExtendRor'],
  ])('setting %s by hand turns %s off, and only that switch', (key, value, autoSwitch) => {
    const after = editGraphSetting(defaults(), key, value);
    expect(after[autoSwitch]).toBe(false);
    const others = (['autoExtendTime', 'autoExtendTemp', 'autoExtendRor'] as const).filter((k) => k !== autoSwitch);
    for (const k of others) expect(after[k]).toBe(true);
  });

  it('leaves the switch on when the range edit is refused', () => {
    expect(editGraphSetting(defaults(), 'maxTime', 10).autoExtendTime).toBe(true);
  });
});

describe('reading a stored settings object', () => {
  it('gives ET RoR purple when the stored object predates that key, the ET orange on first use', () => {
    expect(readGraphSettings({ btColor: '#000000' }).etRorColor).toBe(LEGACY_ET_ROR_COLOR);
    expect(readGraphSettings({ etRorColor: '#112233' }).etRorColor).toBe('#112233');
    expect(readGraphSettings(null).etRorColor).toBe(DEFAULT_GRAPH_SETTINGS.etRorColor);
  });

  it('takes defaults for missing or unreadable keys and keeps the valid ones', () => {
    const s = readGraphSettings({ etRorColor: '#111111', maxTime: 1200, rorInterval: 500, eventDisplayMode: 'x', alertLeadSec: 120 });
    expect(s.maxTime).toBe(1200);
    expect(s.rorInterval).toBe(60);
    expect(s.eventDisplayMode).toBe('bt');
    expect(s.alertLeadSec).toBe(120);
  });

  it('drops a contradicting range pair as a whole', () => {
    const s = readGraphSettings({ etRorColor: '#111111', minTemp: 400, maxTemp: 300 });
    expect([s.minTemp, s.maxTemp]).toEqual([70, 300]);
    expect(readGraphSettings({ etRorColor: '#111111', minTemp: 320, maxTemp: 400 })).toMatchObject({ minTemp: 320, maxTemp: 400 });
  });
});

function fakeCloud(remote: Record<string, unknown> | null | Error, accepts = true) {
  const saved: GraphSettings[] = [];
  const cloud: GraphSettingsCloud = {
    load: () => (remote instanceof Error ? Promise.reject(remote) : Promise.resolve(remote)),
    save: (s) => {
      saved.push(s);
      return Promise.resolve(accepts);
    },
  };
  return { cloud, saved };
}

describe('loading and saving', () => {
  const localCopy = { ...DEFAULT_GRAPH_SETTINGS, maxTime: 1200 };

  it('applies the local copy, then the cloud copy, which also replaces the local one', async () => {
    const local = new MemoryStore();
    local.setItem(GRAPH_SETTINGS_KEY, JSON.stringify(localCopy));
    const applied: number[] = [];
    const { cloud } = fakeCloud({ ...DEFAULT_GRAPH_SETTINGS, maxTime: 1500 });
    await loadGraphSettings({ local, cloud }, (s) => applied.push(s.maxTime));
    expect(applied).toEqual([1200, 1500]);
    expect(local.json<GraphSettings>(GRAPH_SETTINGS_KEY)?.maxTime).toBe(1500);
  });

  it.each([
    ['no cloud copy', null],
    ['a failing cloud', new Error('offline')],
  ])('keeps the local copy with %s', async (_name, remote) => {
    const local = new MemoryStore();
    local.setItem(GRAPH_SETTINGS_KEY, JSON.stringify(localCopy));
    const applied: number[] = [];
    await loadGraphSettings({ local, cloud: fakeCloud(remote).cloud }, (s) => applied.push(s.maxTime));
    expect(applied).toEqual([1200]);
    expect(local.json<GraphSettings>(GRAPH_SETTINGS_KEY)?.maxTime).toBe(1200);
  });

  it('ignores an unreadable local copy', async () => {
    const local = new MemoryStore();
    local.setItem(GRAPH_SETTINGS_KEY, '{not json');
    const applied: GraphSettings[] = [];
    await loadGraphSettings({ local }, (s) => applied.push(s));
    expect(applied).toEqual([]);
  });

  it('saves to both copies and reports the cloud answer', async () => {
    const local = new MemoryStore();
    local.full = true;
    const { cloud, saved } = fakeCloud(null, false);
    expect(await storeGraphSettings({ local, cloud }, localCopy)).toBe(false);
    expect(saved).toEqual([localCopy]);
    local.full = false;
    expect(await storeGraphSettings({ local }, localCopy)).toBe(true);
    expect(local.json<GraphSettings>(GRAPH_SETTINGS_KEY)).toEqual(localCopy);
  });
});
