// The per-roast safety copy: a file written by the desktop host, or a record in the browser's own database.
// Nothing here reads the copies back; they are there for recovery by hand.
import { desktopHost, type DesktopHost } from '../frame/desktop-host';

export const BACKUP_DB_NAME = 'CremaLogBackups';
export const BACKUP_DB_VERSION = 1;
export const BACKUP_STORE = 'backups';
export const NO_INDEXED_DB = 'IndexedDB is not available in this environment';

export interface BrowserBackupRecord {
  id: string;
  logId: string;
  logData: string;
  timestamp: string;
}

export interface BackupEnvironment {
  host: DesktopHost | null;
  indexedDB: IDBFactory | undefined;
  now: () => Date;
}

function defaultEnvironment(): BackupEnvironment {
  return {
    host: desktopHost(),
    indexedDB: typeof indexedDB === 'undefined' ? undefined : indexedDB,
    now: () => new Date(),
  };
}

function openBackupDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(BACKUP_DB_NAME, BACKUP_DB_VERSION);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(BACKUP_STORE)) {
        request.result.createObjectStore(BACKUP_STORE, { keyPath: 'id' });
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB open failed'));
  });
}

function putRecord(db: IDBDatabase, record: BrowserBackupRecord): Promise<void> {
  return new Promise((resolve, reject) => {
    const transaction = db.transaction(BACKUP_STORE, 'readwrite');
    transaction.objectStore(BACKUP_STORE).put(record);
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error ?? new Error('IndexedDB write failed'));
    transaction.onabort = () => reject(transaction.error ?? new Error('IndexedDB write aborted'));
  });
}

// Answers the written file's full path (desktop host) or the browser record's id.
export async function saveLocalBackup(logId: string, logData: string, env: BackupEnvironment = defaultEnvironment()): Promise<string> {
  if (env.host) return String(await env.host.invoke('save_local_backup', { logId, logData }));
  if (!env.indexedDB) throw new Error(NO_INDEXED_DB);
  const timestamp = env.now().toISOString();
  const record: BrowserBackupRecord = { id: `${logId}_${timestamp}`, logId, logData, timestamp };
  const db = await openBackupDatabase(env.indexedDB);
  try {
    await putRecord(db, record);
  } finally {
    db.close();
  }
  return record.id;
}

// The id a backup is filed under when the cloud gave the saved log none.
export function backupLogId(savedId: string | null | undefined, now: () => number = Date.now): string {
  return savedId ? savedId : `local_${now()}`;
}

// The caller's side of the per-roast backup: after a successful cloud save; a failure costs only the copy.
export async function backUpSavedRoast(savedId: string | null | undefined, record: unknown): Promise<void> {
  try {
    await saveLocalBackup(backupLogId(savedId), JSON.stringify(record));
  } catch {
    // The roast is safe in the cloud; the local copy is a courtesy.
  }
}
