// The screen's copy of the chart settings: loaded from local storage and then the cloud, edited through the
// acceptance rules, widened by auto-extension, saved on request.
import { useCallback, useEffect, useMemo, useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { guardedLocalStorage } from '../../frame/storage';
import { getGraphSettings, saveGraphSettings } from '../../frame/user-settings';
import type { KeyValueStore } from '../../roaster/effects';
import type { RoastSessionView } from '../types';
import { extendAxes } from './axis-extension';
import {
  DEFAULT_GRAPH_SETTINGS,
  editGraphSetting,
  loadGraphSettings,
  storedGraphSettings,
  storeGraphSettings,
  type GraphSettingKey,
  type GraphSettings,
  type GraphSettingsCloud,
} from './graph-settings';

export function cloudGraphSettings(client: SupabaseClient, userId: string): GraphSettingsCloud {
  return {
    load: () => getGraphSettings(client, userId),
    save: (settings) => saveGraphSettings(client, userId, { ...settings }),
  };
}

export interface GraphSettingsState {
  settings: GraphSettings;
  edit: (key: GraphSettingKey, value: unknown) => void;
  // Auto-extension for the current view; the caller calls it while recording, monitoring or connected.
  extend: (view: RoastSessionView) => void;
  save: () => Promise<boolean>;
  // Back to the kept settings, dropping what auto-extension widened (a new roast starts from them).
  reload: () => void;
}

export function useGraphSettings(cloud: GraphSettingsCloud | null, local: KeyValueStore = guardedLocalStorage): GraphSettingsState {
  const [settings, setSettings] = useState<GraphSettings>(() => ({ ...DEFAULT_GRAPH_SETTINGS }));
  const stores = useMemo(() => ({ local, cloud }), [local, cloud]);

  useEffect(() => {
    let live = true;
    void loadGraphSettings(stores, (loaded) => {
      if (live) setSettings(loaded);
    });
    return () => {
      live = false;
    };
  }, [stores]);

  const edit = useCallback((key: GraphSettingKey, value: unknown) => setSettings((s) => editGraphSetting(s, key, value)), []);
  const extend = useCallback((view: RoastSessionView) => {
    const last = view.curve.length > 0 ? view.curve[view.curve.length - 1].time : null;
    const reading = { elapsed: view.elapsedSeconds, lastSampleTime: last, bt: view.bt, et: view.et, btRor: view.btRor, etRor: view.etRor };
    setSettings((s) => extendAxes(s, reading));
  }, []);
  const save = useCallback(() => storeGraphSettings(stores, settings), [stores, settings]);
  const reload = useCallback(() => setSettings(storedGraphSettings(local)), [local]);
  return { settings, edit, extend, save, reload };
}
