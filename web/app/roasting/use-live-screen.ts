// The live screen's wiring to the page: one LiveRoast per visit with the page's clock, storage and wake lock,
// the user's roasters, the recovery offer, page visibility and network state, and the offline queue.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type Dispatch, type SetStateAction } from 'react';
import { useLocation } from 'react-router';
import { createClient } from '../../frame/cloud';
import { useLocale, useT, type Translate } from '../../frame/i18n';
import { useToast } from '../../frame/toasts';
import { preselectedMachineId } from '../../machines/active-machine';
import type { MachineRow } from '../../machines/machine-record';
import { useMachines } from '../../machines/use-machines';
import { pageRoastLog, type PageRoastLog } from '../../roast-log/page-roast-log';
import type { MachineList, MachineListSnapshot } from '../../machines/machine-list';
import type { SupabaseClient } from '@supabase/supabase-js';
import { getConnectDiagnostics } from '../../roaster/links/page-links';
import { connectMachine } from '../../roasting/live/page-machine-connect';
import { pageSessionEffects } from './page-session-effects';
import type { RoastSnapshot } from '../../roasting/session/recovery-snapshot';
import { scaledSessionEffects } from '../../roasting/session/time-scale';
import { LiveRoast, type LiveNotice } from '../../roasting/live/live-roast';
import {
  cloudBatchLists,
  EMPTY_BATCH_FORM,
  formFromSnapshot,
  snapshotFields,
  type BatchForm,
  type BatchListSource,
} from '../../roasting/batch-details';
import { timeScaleOf } from '../../roasting/live/time-scale-param';
import { browserWakeLockPlatform, pageWakeLock } from '../../roasting/live/wake-lock';
import { emptyPhaseData } from '../../roasting/events/event-list';

export function hhmm(iso: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  return `${String(date.getHours()).padStart(2, '0')}:${String(date.getMinutes()).padStart(2, '0')}`;
}

export function noticeText(t: Translate, notice: LiveNotice): string {
  if (notice.text) return notice.text;
  const values = { ...notice.values };
  if (notice.key === 'toast.sessionRecovered' && typeof values.time === 'string') values.time = hhmm(values.time);
  // A connection's own error text replaces the generic one.
  const text = notice.detail ?? t(`roastingLog.${notice.key}`, values);
  return notice.errorName ? `${text} [${notice.errorName}]` : text;
}

export function useNotify() {
  const t = useT();
  const toast = useToast();
  return useCallback(
    (notice: LiveNotice) => {
      const text = noticeText(t, notice);
      if (notice.kind === 'success') toast.showSuccess(text);
      else if (notice.kind === 'error') toast.showError(text);
      else if (notice.kind === 'warning') toast.showWarning(text);
      else toast.showInfo(text);
    },
    [t, toast],
  );
}

export interface LiveScreenWiring {
  live: LiveRoast | null;
  machines: MachineListSnapshot;
  machineList: MachineList;
  recovery: RoastSnapshot | null;
  recover: () => Promise<void>;
  dismissRecovery: () => void;
  selectMachine: (row: MachineRow | null) => Promise<void>;
  batchForm: BatchForm;
  setBatchForm: Dispatch<SetStateAction<BatchForm>>;
  // The batch tab's coffees and lots; null reads nothing.
  batchSource: BatchListSource | null;
  roastLog: PageRoastLog;
  timeScale: number;
  client: SupabaseClient;
}

export function useLiveScreen(userId: string): LiveScreenWiring {
  const locale = useLocale();
  const notify = useNotify();
  const { search } = useLocation();
  const timeScale = useMemo(() => timeScaleOf(search), [search]);
  const client = useMemo(() => createClient(), []);
  const [machineList, machines] = useMachines(client, userId);
  const roastLog = useMemo(() => pageRoastLog(locale), [locale]);
  const [batchForm, setBatchForm] = useState<BatchForm>(EMPTY_BATCH_FORM);
  const formRef = useRef(batchForm);
  formRef.current = batchForm;
  const notifyRef = useRef(notify);
  notifyRef.current = notify;

  const [live, setLive] = useState<LiveRoast | null>(null);
  const [recovery, setRecovery] = useState<RoastSnapshot | null>(null);
  useEffect(() => {
    const wakeLock = pageWakeLock(browserWakeLockPlatform());
    const effects = scaledSessionEffects(pageSessionEffects({ wakeLock }), timeScale);
    const created = new LiveRoast({
      effects,
      connect: (row, target, hooks) => connectMachine(row, target, hooks),
      dataArrived: (bt, et) => getConnectDiagnostics().noteDataReceived(bt, et),
      resetConnectAttempts: () => getConnectDiagnostics().resetConnectAttempts(),
      disarmSilenceWatch: () => getConnectDiagnostics().disarmSilenceWatch(),
      notify: (notice) => notifyRef.current(notice),
      batchForm: () => ({ ...snapshotFields(formRef.current), bbpTargetTemp: null }),
    });
    // Saved, discarded or aborted alike, the next roast starts with an empty form (and its charge auto-fill free).
    const stopFormReset = created.session.addListener({ onCommand: (command) => command === 'reset' && setBatchForm(EMPTY_BATCH_FORM) });
    setRecovery(created.session.openScreen());
    setLive(created);
    return () => {
      stopFormReset();
      created.dispose();
      wakeLock.dispose();
    };
  }, [timeScale]);

  // The remembered roaster is chosen once the list arrives (a recovered roast brings its own).
  const preselected = useRef(false);
  useEffect(() => {
    if (!live || preselected.current || machines.rows.length === 0 || recovery) return;
    preselected.current = true;
    const id = preselectedMachineId(machines.rows.map((r) => r.id));
    const row = machines.rows.find((r) => r.id === id);
    if (row) void live.selectMachine(row);
  }, [live, machines.rows, recovery]);

  const recover = useCallback(async () => {
    if (!live || !recovery) return;
    const machine = machines.rows.find((r) => r.id === recovery.selectedMachine) ?? null;
    if (machine) await live.selectMachine(machine);
    if (live.session.recover(recovery)) {
      live.events.restore({
        events: recovery.events ?? [],
        phase: recovery.phaseData ?? emptyPhaseData(),
        firstCrackTime: recovery.firstCrackTime ?? null,
      });
      setBatchForm(formFromSnapshot(recovery));
    }
    preselected.current = true;
    setRecovery(null);
  }, [live, recovery, machines.rows]);

  const dismissRecovery = useCallback(() => {
    live?.session.dismissRecovery();
    setRecovery(null);
  }, [live]);

  const selectMachine = useCallback(
    async (row: MachineRow | null) => {
      if (!live) return;
      await live.selectMachine(row);
    },
    [live],
  );

  const batchSource = useMemo(() => cloudBatchLists(client, userId), [client, userId]);
  return { live, machines, machineList, recovery, recover, dismissRecovery, selectMachine, batchForm, setBatchForm, batchSource, roastLog, timeScale, client };
}

// Page visibility for the session's hidden-page buffer.
export function usePageVisibility(live: LiveRoast | null) {
  useEffect(() => {
    if (!live) return;
    const update = () => live.session.setPageHidden(document.hidden);
    document.addEventListener('visibilitychange', update);
    update();
    return () => document.removeEventListener('visibilitychange', update);
  }, [live]);
}

export function useLinkSnapshot(live: LiveRoast | null) {
  const subscribe = useCallback((cb: () => void) => (live ? live.subscribe(cb) : () => {}), [live]);
  return useSyncExternalStore(subscribe, () => live?.getSnapshot() ?? null);
}
