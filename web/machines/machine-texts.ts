// The texts the machine operations answer with, taken from the `machines` catalogue namespace of one locale.
// Built once per locale and handed to the plain operations, which stay free of React.
import type { Locale } from '../frame/locale';
import { translate } from '../frame/messages';

type Failure = (message: string, code: string) => string;
type Named = (name: string) => string;

export interface MachineTexts {
  newTitle: string;
  editTitle: string;
  aliasRequired: string;
  updated: string;
  registered: string;
  updateFailed: Failure;
  registerFailed: Failure;
  deleteConfirm: string;
  deleteRefused: string;
  deleteFailed: Failure;
  quickAddTitle: string;
  nameRequired: string;
  nameTaken: string;
  quickAddedSimulation: Named;
  quickAdded: Named;
  quickAddFailed: Failure;
  modelBridge: string;
  modelAutoFilled: string;
  modelNotReady: string;
  previewRefused: string;
}

export function machineTexts(locale: Locale): MachineTexts {
  const t = (key: string, values?: Record<string, string>) => translate(locale, `machines.${key}`, values);
  const failure = (key: string): Failure => (message, code) => t(key, { message, code });
  const named = (key: string): Named => (name) => t(key, { name });
  return {
    newTitle: t('dialog.newTitle'),
    editTitle: t('dialog.editTitle'),
    aliasRequired: t('save.aliasRequired'),
    updated: t('save.updated'),
    registered: t('save.registered'),
    updateFailed: failure('save.updateFailed'),
    registerFailed: failure('save.registerFailed'),
    deleteConfirm: t('delete.confirm'),
    deleteRefused: t('delete.refused'),
    deleteFailed: failure('delete.failed'),
    quickAddTitle: t('quickAdd.title'),
    nameRequired: t('quickAdd.nameRequired'),
    nameTaken: t('quickAdd.nameTaken'),
    quickAddedSimulation: named('quickAdd.addedSimulation'),
    quickAdded: named('quickAdd.added'),
    quickAddFailed: failure('quickAdd.failed'),
    modelBridge: t('notice.bridgeModel'),
    modelAutoFilled: t('notice.autoFilled'),
    modelNotReady: t('notice.notReady'),
    previewRefused: t('notice.previewRefused'),
  };
}

export const MACHINE_REGISTERED_EVENT = 'roaster_machine_registered';
