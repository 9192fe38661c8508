// The viewer's edit state: fields initialised from the log, dirty against it, and one save at a time that writes
// the row and the stock difference. A successful save makes the edited values the loaded log.
import { useCallback, useMemo, useRef, useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useT } from '../../../frame/i18n';
import { intlLocale } from '../../../frame/intl';
import { useToast } from '../../../frame/toasts';
import { useInFlight } from '../../../frame/use-in-flight';
import { firstCrackOf, isDirty, MAX_EDIT_GRAMS, rowGrams, saveLogEdits, type LogEdits, type SavedWeights } from '../../../roast-log/editor/log-edits';
import type { ViewedLog } from '../../../roast-log/viewer/viewed-log';

const editsOf = (log: ViewedLog): LogEdits => ({
  name: log.name,
  beanName: log.beanName,
  inputAmount: log.inputAmount,
  outputAmount: log.outputAmount,
  notes: log.notes,
  events: log.events,
});

// "1,200.50" is stored as 1200.5 and shown back that way.
const normalised = (text: string) => {
  const grams = rowGrams(text);
  return grams === null ? '' : String(grams);
};

export interface LogEditor {
  edits: LogEdits;
  dirty: boolean;
  saving: boolean;
  edit: (change: Partial<LogEdits>) => void;
  save: () => Promise<void>;
}

export function useLogEditor(client: SupabaseClient, userId: string, log: ViewedLog, onSaved: (log: ViewedLog) => void): LogEditor {
  const t = useT();
  const { showSuccess, showError, showWarning } = useToast();
  const [edits, setEdits] = useState(() => editsOf(log));
  const saved = useRef<SavedWeights>({ inputAmount: normalised(log.inputAmount), outputAmount: normalised(log.outputAmount) });
  const [saving, run] = useInFlight();
  const loaded = useMemo(() => editsOf(log), [log]);
  // Weights whose stock move failed keep the save open, so the move can be retried without another edit.
  const stockPending = normalised(edits.inputAmount) !== saved.current.inputAmount || normalised(edits.outputAmount) !== saved.current.outputAmount;
  const dirty = isDirty(edits, loaded) || stockPending;

  const edit = useCallback((change: Partial<LogEdits>) => setEdits((current) => ({ ...current, ...change })), []);

  const save = useCallback(
    () =>
      run(async () => {
        const outcome = await saveLogEdits(client, {
          logId: log.id,
          userId,
          coffeeId: log.coffeeId,
          edits,
          loadedEvents: log.events,
          saved: saved.current,
        });
        if (outcome.kind === 'invalid') {
          const { key, field } = outcome.problem;
          const label = t(`roasting.fields.${field}`);
          const max = MAX_EDIT_GRAMS.toLocaleString(intlLocale(), { maximumFractionDigits: 2 });
          showError(t(`roasting.viewLog.${key}`, { label, max }));
          return;
        }
        if (outcome.kind === 'failed') {
          showError(t('roasting.viewLog.saveError', { message: outcome.message, code: outcome.code }));
          return;
        }
        saved.current = { inputAmount: normalised(outcome.saved.inputAmount), outputAmount: normalised(outcome.saved.outputAmount) };
        if (!outcome.stockSynced) showWarning(t('roasting.viewLog.stockSyncWarning'));
        const stored = { ...edits, inputAmount: normalised(edits.inputAmount), outputAmount: normalised(edits.outputAmount) };
        setEdits(stored);
        onSaved({ ...log, ...stored, firstCrackTime: firstCrackOf(stored.events) === firstCrackOf(log.events) ? log.firstCrackTime : firstCrackOf(stored.events) });
        showSuccess(t('roasting.viewLog.saveSuccess'));
      }),
    [client, edits, log, onSaved, run, showError, showSuccess, showWarning, t, userId],
  );

  return { edits, dirty, saving, edit, save };
}
