// Starting a cupping session: its name (required), the cupper and the day.
import { useState } from 'react';

import { Dialog } from '../../frame/Dialog';
import { useT } from '../../frame/i18n';
import type { ActiveSession } from '../../cupping/session-groups';

export function SessionDialog({ today, onStart, onCancel }: { today: string; onStart: (s: ActiveSession) => void; onCancel: () => void }) {
  const t = useT();
  const [session, setSession] = useState<ActiveSession>({ name: '', cupper: '', date: today });
  const set = (key: keyof ActiveSession) => (e: { target: { value: string } }) => setSession({ ...session, [key]: e.target.value });
  return (
    <Dialog title={t('cupping.sessionModal.title')} onCancel={onCancel}>
      <form className="cupping-form__grid" onSubmit={(e) => { e.preventDefault(); if (session.name.trim()) onStart({ ...session, name: session.name.trim() }); }}>
        <label className="field"><span>{t('cupping.sessionModal.name')}</span><input name="session-name" required value={session.name} onChange={set('name')} /></label>
        <label className="field"><span>{t('cupping.sessionModal.cupper')}</span><input name="session-cupper" value={session.cupper} onChange={set('cupper')} /></label>
        <label className="field"><span>{t('cupping.sessionModal.date')}</span><input name="session-date" type="date" value={session.date} onChange={set('date')} /></label>
        <div className="dialog-actions">
          <button type="button" className="button button--secondary" onClick={onCancel}>{t('cupping.sessionModal.cancel')}</button>
          <button type="submit" className="button" name="session-start" disabled={session.name.trim() === ''}>{t('cupping.sessionModal.start')}</button>
        </div>
      </form>
    </Dialog>
  );
}
