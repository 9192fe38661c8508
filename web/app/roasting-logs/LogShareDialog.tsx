// Sharing a listed log with the community: a required title and a description. The curve is read only on submit,
// since the list pages carry just the columns they show.
import { useState, type FormEvent } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { Dialog } from '../../frame/Dialog';
import { useT } from '../../frame/i18n';
import { useToast } from '../../frame/toasts';
import type { ListedLog } from '../../roast-log/list/log-list';
import { isRoastLogShared, shareRoastLog } from '../../roast-log/share-profile';
import { loadViewedLog } from '../../roast-log/viewer/viewed-log';

type Problem = 'errorTitleRequired' | 'errorAlreadyShared' | 'errorCheckStatus' | 'errorGeneric';

async function share(client: SupabaseClient, userId: string, log: ListedLog, title: string, description: string): Promise<Problem | null> {
  try {
    if (await isRoastLogShared(client, log.id, userId)) return 'errorAlreadyShared';
  } catch {
    return 'errorCheckStatus';
  }
  const full = await loadViewedLog(client, log.id, userId).catch(() => null);
  if (!full) return 'errorGeneric';
  const result = await shareRoastLog(client, {
    userId,
    logId: log.id,
    title,
    description,
    tags: null,
    beanName: full.beanName || null,
    roastLevel: full.roastLevel,
    roastData: {
      temperatureData: full.temperatureData,
      events: full.events,
      elapsedTime: full.elapsedTime,
      firstCrackTime: full.firstCrackTime,
      inputAmount: log.inputAmount,
      outputAmount: log.outputAmount,
      inputTemp: full.inputTemp,
      outputTemp: full.outputTemp,
      machine: full.machine,
    },
  });
  if (result.kind === 'already-shared') return 'errorAlreadyShared';
  return result.kind === 'failed' ? 'errorGeneric' : null;
}

export function LogShareDialog({ client, userId, log, onClose }: { client: SupabaseClient; userId: string; log: ListedLog; onClose: () => void }) {
  const t = useT();
  const { showSuccess } = useToast();
  const [title, setTitle] = useState(log.name || log.beanName);
  const [description, setDescription] = useState('');
  const [problem, setProblem] = useState<Problem | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (!title.trim()) {
      setProblem('errorTitleRequired');
      return;
    }
    setBusy(true);
    setProblem(null);
    const found = await share(client, userId, log, title.trim(), description.trim());
    setBusy(false);
    if (found) {
      setProblem(found);
      return;
    }
    showSuccess(t('roasting.logs.share.success'));
    onClose();
  };

  return (
    <Dialog title={t('roasting.logs.share.modalTitle')} onCancel={onClose}>
      <form className="stack-form" onSubmit={submit} data-testid="logs-share-dialog">
        <p className="muted">{t('roasting.logs.share.modalSubtitle')}</p>
        <p>{t('roasting.logs.share.selectedLog', { name: log.name || log.beanName || t('roasting.logs.share.logFallback') })}</p>
        <label className="field">
          <span className="field__label">{t('roasting.logs.share.titleLabel')}</span>
          <input name="title" value={title} maxLength={100} onChange={(e) => setTitle(e.target.value)} />
        </label>
        <label className="field">
          <span className="field__label">{t('roasting.logs.share.descLabel')}</span>
          <textarea name="description" rows={3} value={description} maxLength={1000} onChange={(e) => setDescription(e.target.value)} />
        </label>
        {problem && <p className="form-error" role="alert">{t(`roasting.logs.share.${problem}`)}</p>}
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onClose}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="button" disabled={busy}>
            {busy ? t('roasting.logs.share.sharing') : t('roasting.logs.share.submit')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
