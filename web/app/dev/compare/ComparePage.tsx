// A developer page for the compare dialog: the user's newest logs to pick from (in the order picked), the dialog
// opened over them, and the selection it leaves behind.
import { useEffect, useMemo, useState } from 'react';
import { createClient } from '../../../frame/cloud';
import { useT } from '../../../frame/i18n';
import { useSignedIn } from '../../../frame/SignedInFrame';
import { loadLogPage, type ListedLog } from '../../../roast-log/list/log-list';
import { CompareDialog } from '../../roasting/compare/CompareDialog';

export function ComparePage() {
  const t = useT();
  const { user } = useSignedIn();
  const client = useMemo(() => createClient(), []);
  const [logs, setLogs] = useState<ListedLog[]>([]);
  const [picked, setPicked] = useState<string[]>([]);
  const [open, setOpen] = useState(false);

  useEffect(() => {
    loadLogPage(client, user.id, 0).then(setLogs, (error: unknown) => console.warn('[dev/compare]', error));
  }, [client, user.id]);

  const toggle = (id: string) => setPicked((current) => (current.includes(id) ? current.filter((p) => p !== id) : [...current, id]));

  return (
    <main className="page">
      <h1>{t('roasting.compare.devTitle')}</h1>
      <ul data-testid="compare-picks">
        {logs.map((log) => (
          <li key={log.id}>
            <label>
              <input type="checkbox" checked={picked.includes(log.id)} onChange={() => toggle(log.id)} /> {log.name || log.beanName}
            </label>
          </li>
        ))}
      </ul>
      <p data-testid="compare-selected">{t('roasting.compare.devSelected', { count: picked.length })}</p>
      <button type="button" className="button" data-testid="compare-open" disabled={picked.length === 0} onClick={() => setOpen(true)}>
        {t('roasting.compare.devOpen')}
      </button>
      {open && <CompareDialog client={client} userId={user.id} ids={picked} onClose={() => setOpen(false)} onClear={() => setPicked([])} />}
    </main>
  );
}
