// The account page's data backup: the whole account as one JSON file with a progress bar, or one table as CSV,
// and the date of the last full export.
import { useState } from 'react';
import type { User } from '@supabase/supabase-js';
import {
  cloudPageReader,
  completionMessage,
  downloadBackupAsJSON,
  downloadTableAsCSV,
  EXPORT_TABLES,
  exportAllData,
  exportTableAsCSV,
  formatBackupDate,
  getLastBackupDate,
  NoRowsToExport,
  saveLastBackupDate,
  type ExportProgress,
  type ExportTable,
} from '../../backup/account-export';
import { createClient } from '../../frame/cloud';
import { useT } from '../../frame/i18n';
import { intlLocale } from '../../frame/intl';
import { useToast } from '../../frame/toasts';
import { Status, type StatusMessage } from './Status';

export function BackupSection({ user }: { user: User }) {
  const t = useT();
  const { showSuccess, showWarning } = useToast();
  const [progress, setProgress] = useState<ExportProgress | null>(null);
  const [busy, setBusy] = useState(false);
  const [table, setTable] = useState<ExportTable>('roasting_logs');
  const [lastBackup, setLastBackup] = useState(() => getLastBackupDate(user.id));
  const [status, setStatus] = useState<StatusMessage | null>(null);
  const tableName = (name: ExportTable) => t(`mypage.backup.tables.${name}`);
  const failure = (error: unknown, fallbackKey: string) => {
    const own = error instanceof NoRowsToExport ? t('mypage.backup.alert.noTableData', { table: tableName(error.table) })
      : error instanceof Error && error.message ? error.message : t(fallbackKey);
    setStatus({ kind: 'error', text: own });
  };

  const exportEverything = async () => {
    setBusy(true);
    setStatus(null);
    try {
      const exported = await exportAllData(cloudPageReader(createClient()), user.id, setProgress, user);
      await downloadBackupAsJSON(exported);
      saveLastBackupDate(user.id);
      setLastBackup(getLastBackupDate(user.id));
      const done = completionMessage(exported, t, tableName);
      (done.partial ? showWarning : showSuccess)(done.message, done.durationMs);
    } catch (error) {
      setProgress((current) => current && { ...current, status: 'error' });
      failure(error, 'mypage.backup.errors.backupFailed');
    } finally {
      setBusy(false);
    }
  };

  const exportOneTable = async () => {
    setBusy(true);
    setStatus(null);
    try {
      const csv = await exportTableAsCSV(cloudPageReader(createClient()), user.id, table);
      await downloadTableAsCSV(csv, table);
      showSuccess(t('mypage.backup.alert.tableExportComplete', { table: tableName(table) }));
    } catch (error) {
      failure(error, 'mypage.backup.errors.csvExportFailed');
    } finally {
      setBusy(false);
    }
  };

  const loading = busy && progress?.status === 'loading';
  return (
    <section className="card" aria-labelledby="backup-title">
      <h2 id="backup-title">{t('mypage.backup.title')}</h2>
      <p className="muted">{t('mypage.backup.description')}</p>
      <p data-testid="last-backup">
        {t('mypage.backup.lastBackup', {
          date: formatBackupDate(lastBackup, intlLocale(), { none: t('mypage.backup.never'), invalid: t('mypage.backup.invalidDate') }),
        })}
      </p>
      <div className="button-row">
        <button type="button" className="button" disabled={busy} onClick={exportEverything}>
          {t('mypage.backup.exportAll')}
        </button>
      </div>
      {loading && progress && (
        <div role="status">
          <p>{t('mypage.backup.exporting', { table: tableName(progress.currentTable as ExportTable) })}</p>
          <progress max={progress.totalTables} value={progress.completedTables} aria-label={t('mypage.backup.exportAll')} />
        </div>
      )}
      <div className="button-row">
        <label>
          <span className="visually-hidden">{t('mypage.backup.tableLabel')}</span>
          <select name="backupTable" value={table} disabled={busy} onChange={(e) => setTable(e.target.value as ExportTable)}>
            {EXPORT_TABLES.map((name) => (
              <option key={name} value={name}>{tableName(name)}</option>
            ))}
          </select>
        </label>
        <button type="button" className="button button--secondary" disabled={busy} onClick={exportOneTable}>
          {t('mypage.backup.exportCsv')}
        </button>
      </div>
      <Status message={status} />
    </section>
  );
}
