// The page's own save path, bundled for Node by save_soak.mjs: the saver, the offline queue and its
// synchronisation, the texts, and the storage the page's guarded helpers present.
export { readQueue } from '../../web/roast-log/offline-queue';
export { createOfflineSync } from '../../web/roast-log/offline-sync';
export { createRoastSaver } from '../../web/roast-log/save-roast';
export { FakeStorage } from '../../web/frame/testing/fake-storage';
export { roastLogTexts } from '../../web/roast-log/translate';
