import { useT } from './i18n';
import { storageFallbackActive } from './storage';

// Shown while the head guard had to replace a blocked storage with memory.
export function StorageNotice() {
  const t = useT();
  if (!storageFallbackActive()) return null;
  return (
    <div className="storage-notice" role="status">
      <strong>{t('common.storageNotice.title')}</strong> <span>{t('common.storageNotice.body')}</span>
    </div>
  );
}
