// Sharing the log with the community: a title, a description and tags publish the viewer's part of the roast;
// a log already shared offers to take the share down instead.
import { useMemo, useState, type FormEvent } from 'react';
import { createClient } from '../../../frame/cloud';
import { Dialog } from '../../../frame/Dialog';
import { useT } from '../../../frame/i18n';
import { useToast } from '../../../frame/toasts';
import { shareRoastLog, unshareRoastLog, viewerShareData } from '../../../roast-log/share-profile';
import type { ViewedLog } from '../../../roast-log/viewer/viewed-log';

// "light, Kenya ,, washed" → ["light", "Kenya", "washed"]
export function parseTags(text: string): string[] {
  return [...new Set(text.split(',').map((tag) => tag.trim()).filter(Boolean))];
}

export function ShareDialog({ log, userId, shared, onShared, onClose }: {
  log: ViewedLog;
  userId: string;
  shared: boolean;
  onShared: (shared: boolean) => void;
  onClose: () => void;
}) {
  const t = useT();
  const { showSuccess, showError } = useToast();
  const client = useMemo(() => createClient(), []);
  const [title, setTitle] = useState(log.name || log.beanName);
  const [description, setDescription] = useState('');
  const [tags, setTags] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  const share = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    if (!title.trim()) {
      setError(t('roasting.viewLog.share.titleRequired'));
      return;
    }
    setBusy(true);
    setError('');
    const result = await shareRoastLog(client, {
      userId,
      logId: log.id,
      title: title.trim(),
      description: description.trim(),
      tags: parseTags(tags),
      beanName: log.beanName,
      roastLevel: log.roastLevel,
      roastData: viewerShareData(log),
    });
    setBusy(false);
    if (result.kind === 'shared') {
      onShared(true);
      showSuccess(t('roasting.viewLog.share.success'));
      onClose();
    } else if (result.kind === 'already-shared') {
      onShared(true);
      setError(t('roasting.viewLog.share.alreadyShared'));
    } else {
      setError(t('roasting.viewLog.share.failed', { message: result.message }));
    }
  };

  const unshare = async () => {
    if (busy) return;
    setBusy(true);
    const result = await unshareRoastLog(client, log.id, userId);
    setBusy(false);
    if (result.kind === 'failed') {
      showError(t('roasting.viewLog.share.removeFailed', { message: result.message }));
      return;
    }
    onShared(false);
    showSuccess(t('roasting.viewLog.share.removed'));
    onClose();
  };

  return (
    <Dialog title={t('roasting.viewLog.share.title')} onCancel={onClose}>
      <form className="stack-form" onSubmit={share} data-testid="viewlog-share-dialog">
        <p className="muted">{t('roasting.viewLog.share.description')}</p>
        {shared && (
          <div className="notice viewlog-share__state" data-testid="viewlog-share-state">
            <span>{t('roasting.viewLog.share.sharedState')}</span>
            <button type="button" className="button button--danger-outline" disabled={busy} onClick={() => void unshare()}>
              {t('roasting.viewLog.share.remove')}
            </button>
          </div>
        )}
        <label className="field">
          <span className="field__label">{t('roasting.viewLog.share.titleLabel')}</span>
          <input name="title" value={title} maxLength={100} onChange={(e) => setTitle(e.target.value)} />
        </label>
        <label className="field">
          <span className="field__label">{t('roasting.viewLog.share.descriptionLabel')}</span>
          <textarea name="description" rows={3} value={description} maxLength={1000} onChange={(e) => setDescription(e.target.value)} />
        </label>
        <label className="field">
          <span className="field__label">{t('roasting.viewLog.share.tagsLabel')}</span>
          <input name="tags" value={tags} onChange={(e) => setTags(e.target.value)} placeholder={t('roasting.viewLog.share.tagsHint')} />
        </label>
        {error && <p className="form-error" role="alert">{error}</p>}
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={onClose}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="button" disabled={busy}>
            {busy ? t('roasting.viewLog.share.sharing') : t('roasting.viewLog.share.submit')}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
