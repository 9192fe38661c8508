import { describe, expect, it } from 'vitest';
import { translate } from '../../../frame/messages';
import { ExportError } from '../../../export/capture';
import { exportMessage, runExport, type ExportOutcome } from './export-outcome';

const ko = (key: string, values?: Record<string, string | number>) => translate('ko', key, values);
const en = (key: string, values?: Record<string, string | number>) => translate('en', key, values);
const JPG_OK = 'roasting.viewLog.exportJpgSuccess';

describe('export messages', () => {
  it.each<[string, ExportOutcome, RegExp]>([
    ['a browser download', { ok: true, path: '' }, /^JPG 이미지를 저장했습니다\.$/],
    ['a file in Downloads', { ok: true, path: 'Downloads/2026-12-15_케냐.jpg' }, /저장했습니다\. .*Downloads\/2026-12-15_케냐\.jpg/],
    ['a failed capture', { ok: false, error: new ExportError('capture', 'canvas tainted') }, /ExportError.*이미지 캡처에 실패했습니다\. 다시 시도해주세요\. \(canvas tainted\)/],
    ['a failed PDF', { ok: false, error: new ExportError('pdf', 'no memory') }, /PDF 내보내기에 실패했습니다\. \(no memory\)/],
    ['a refused write', { ok: false, error: new TypeError('host refused') }, /TypeError/],
    ['a thrown text', { ok: false, error: 'boom' }, /EXPORT_ERROR/],
  ])('%s', (_name, outcome, expected) => {
    expect(exportMessage(ko, JPG_OK, outcome)).toMatch(expected);
  });

  it('speaks English on the English edition', () => {
    expect(exportMessage(en, JPG_OK, { ok: false, error: new ExportError('jpg', 'x') })).toMatch(/^[\x20-\x7e]+$/);
  });

  it('turns a failed save into an outcome carrying the error', async () => {
    const failure = new Error('disk full');
    expect(await runExport(() => Promise.reject(failure))).toEqual({ ok: false, error: failure });
    expect(await runExport(() => Promise.resolve('Downloads/a.jpg'))).toEqual({ ok: true, path: 'Downloads/a.jpg' });
  });
});
