// Saving from the End dialog or the command bar: the request from the batch form and the event record, the
// outcome as a notice, and the usage events a finished roast records.
import { useCallback } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { trackFunnelEvent } from '../../frame/analytics';
import { isDesktopHost } from '../../frame/desktop-host';
import { useToast } from '../../frame/toasts';
import type { WeightUnit } from '../../frame/weight';
import type { MachineRow } from '../../machines/machine-record';
import type { PageRoastLog } from '../../roast-log/page-roast-log';
import type { MachineProfile } from '../../roast-log/payload';
import { RoastSaveKept, sessionStore, type Notice, type SaveOutcome } from '../../roast-log/save-roast';
import { pricingFor, saveForm, type BatchForm, type BatchLists } from '../../roasting/batch-details';
import type { LiveRoast } from '../../roasting/live/live-roast';
import type { Dispatch, SetStateAction } from 'react';

export function machineProfile(row: MachineRow): MachineProfile {
  return {
    name: row.name,
    btEnabled: row.bt_enabled,
    btUnit: row.bt_unit,
    etEnabled: row.et_enabled,
    etUnit: row.et_unit,
    airEnabled: row.air_enabled,
    airUnit: row.air_unit,
    drumEnabled: row.drum_enabled,
    drumUnit: row.drum_unit,
    gasEnabled: row.gas_enabled,
    gasUnit: row.gas_unit,
  };
}

async function recordFirstRoast(client: SupabaseClient, userId: string, manual: boolean): Promise<void> {
  const { count, error } = await client.from('roasting_logs').select('id', { count: 'exact', head: true }).eq('user_id', userId);
  if (error || count !== 1) return;
  const path = manual ? 'manual' : isDesktopHost() ? 'desktop_app' : 'web_serial';
  await trackFunnelEvent('first_roast_completed', { path });
}

export function useRoastSave(deps: {
  live: LiveRoast;
  roastLog: PageRoastLog;
  client: SupabaseClient;
  userId: string;
  form: BatchForm;
  setForm: Dispatch<SetStateAction<BatchForm>>;
  lists: BatchLists;
  unit: WeightUnit;
  onSaved: (outcome: SaveOutcome) => void;
}) {
  const toast = useToast();
  const { live, roastLog, client, userId, form, setForm, lists, unit, onSaved } = deps;

  const show = useCallback(
    (notice: Notice | null) => {
      if (!notice) return;
      if (notice.level === 'success') toast.showSuccess(notice.text);
      else if (notice.level === 'warning') toast.showWarning(notice.text);
      else toast.showError(notice.text);
    },
    [toast],
  );

  return useCallback(
    async (chargeAmount: string | null) => {
      const marks = live.events.getSnapshot();
      const machine = live.getSnapshot().machine;
      const manual = live.session.getSnapshot().manualEntryUsed;
      const store = sessionStore(roastLog.saver, {
        form: saveForm(chargeAmount === null ? form : { ...form, inputAmount: chargeAmount }, unit),
        pricing: pricingFor(form, lists),
        events: marks.events,
        firstCrackTime: marks.firstCrackTime,
        profile: machine ? machineProfile(machine) : null,
        machineId: machine?.id ?? '',
      });
      if (chargeAmount !== null) void trackFunnelEvent('quick_input_used');
      let outcome: SaveOutcome | undefined;
      try {
        outcome = await live.session.save(store);
      } catch (error) {
        if (!(error instanceof RoastSaveKept) || error.outcome.kind !== 'kept') {
          console.warn('[live] save failed:', error);
          return;
        }
        show(error.outcome.notice);
        const { clearSelection, registered } = error.outcome;
        if (clearSelection) {
          setForm((f) => ({ ...f, selectedCoffeeId: null, selectedBeanId: null, selectedLotId: null }));
        } else if (registered) {
          setForm((f) => ({ ...f, selectedBeanId: registered.beanId, selectedCoffeeId: registered.coffeeId }));
        }
        return;
      }
      if (!outcome || (outcome.kind !== 'saved' && outcome.kind !== 'queued')) return;
      show(outcome.notice);
      onSaved(outcome);
      void trackFunnelEvent('roast_saved', { queued: outcome.kind === 'queued' });
      if (outcome.kind === 'saved') void recordFirstRoast(client, userId, manual);
    },
    [live, roastLog, client, userId, form, setForm, lists, unit, onSaved, show],
  );
}
