// How an export of the viewer ended, and the message that tells the user: the saved path when there is one (the
// desktop application's Downloads folder), else the error's name and, for a failed capture or encoding, its stage.
import type { Translate } from '../../../frame/i18n';
import { ExportError, exportFailureKey } from '../../../export/capture';

export type ExportOutcome = { ok: true; path: string } | { ok: false; error: unknown };

export function exportMessage(t: Translate, successKey: string, outcome: ExportOutcome): string {
  if (outcome.ok) return outcome.path ? `${t(successKey)} ${t('roasting.viewLog.savedTo', { path: outcome.path })}` : t(successKey);
  const { error } = outcome;
  const name = error instanceof Error && error.name ? error.name : 'EXPORT_ERROR';
  const text = t('roasting.viewLog.exportError', { name });
  return error instanceof ExportError ? `${text} ${t(exportFailureKey(error.stage), { reason: error.reason })}` : text;
}

export async function runExport(save: () => Promise<string>): Promise<ExportOutcome> {
  try {
    return { ok: true, path: await save() };
  } catch (error) {
    console.error('[viewLog] 내보내기 실패:', error);
    return { ok: false, error };
  }
}
