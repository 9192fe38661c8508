// The live screen's reference roasts: the overlays laid over the chart, the coffee's target profile loaded as the
// first one, the reference alerts and the BT comparison read from the first overlay.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useT } from '../../frame/i18n';
import { useToast } from '../../frame/toasts';
import type { ChartReference } from '../../roasting/chart/chart-scene';
import { playAlertBeep } from '../../roasting/events/reference-alerts';
import type { LiveRoast } from '../../roasting/live/live-roast';
import type { RoastSessionState } from '../../roasting/session/roast-session';
import { toggleOverlay, withFirstReference, type Overlay, type OverlayLog } from '../../roasting/references/overlay-selection';
import { compareWithReference } from '../../roasting/references/reference-comparison';
import { readTargetProfile } from '../../roasting/references/reference-logs';

export interface AlertSettings {
  alertLeadSec: number;
  alertSoundEnabled: boolean;
}

let beepAudio: AudioContext | null = null;
function beep(): void {
  try {
    beepAudio ??= new AudioContext();
    playAlertBeep(beepAudio);
  } catch {
    // No audio output: the toast alone tells.
  }
}

export function useReferences(deps: {
  client: SupabaseClient;
  userId: string;
  live: LiveRoast;
  state: RoastSessionState;
  coffeeId: string | null;
  alerts: AlertSettings;
}) {
  const { client, userId, live, state, coffeeId, alerts } = deps;
  const t = useT();
  const toast = useToast();
  const [overlays, setOverlays] = useState<Overlay[]>([]);
  const overlaysRef = useRef(overlays);
  overlaysRef.current = overlays;

  const toggle = useCallback(
    (log: OverlayLog) => {
      const result = toggleOverlay(overlaysRef.current, log);
      if (result.kind === 'refused') toast.showWarning(t(`roastingLog.${result.toast}`));
      else setOverlays(result.overlays);
    },
    [t, toast],
  );

  // Once per coffee, and only while nothing is overlaid yet.
  const triedCoffee = useRef<string | null>(null);
  useEffect(() => {
    if (!coffeeId || triedCoffee.current === coffeeId || overlaysRef.current.length > 0) return;
    triedCoffee.current = coffeeId;
    let stale = false;
    readTargetProfile(client, userId, coffeeId)
      .then((log) => {
        if (stale || !log || !log.temperature_data?.length || overlaysRef.current.length > 0) return;
        setOverlays(withFirstReference([], log));
        toast.showInfo(t('roastingLog.toast.targetProfileAutoLoaded'));
      })
      .catch((error) => console.warn('[live] target profile read failed:', error));
    return () => {
      stale = true;
    };
  }, [client, userId, coffeeId, t, toast]);

  const first = overlays[0] ?? null;
  const reference = useMemo(
    () => first && { firstCrackTime: first.first_crack_time, events: first.events ?? [], totalTime: first.elapsed_time },
    [first],
  );
  const { alertLeadSec, alertSoundEnabled } = alerts;
  useEffect(() => {
    for (const alert of live.events.referenceAlerts(reference, alertLeadSec)) {
      toast.showWarning(t(alert.key, alert.params));
      if (alertSoundEnabled) beep();
    }
  }, [live, reference, state.elapsedSeconds, alertLeadSec, alertSoundEnabled, t, toast]);

  const comparison =
    first && state.roasting && state.charged ? compareWithReference(first.temperature_data ?? [], state.elapsedSeconds, state.bt) : null;

  const chartReferences = useMemo<ChartReference[]>(
    () =>
      overlays.map((o) => ({ id: o.id, name: o.name, beanName: o.bean_name, color: o.color, curve: o.temperature_data ?? [], events: o.events ?? [] })),
    [overlays],
  );

  return { overlays, toggle, clearAll: () => setOverlays([]), first, comparison, chartReferences, setOverlays };
}
