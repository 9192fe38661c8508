// Test entry, never part of the site: injected into a loaded page by the browser and desktop tests, it mounts a
// record list with the export menu and hands the backup operations to the test.
import { createRoot } from 'react-dom/client';
import { saveLocalBackup } from '../../backup/local-backup';
import { exportSectionsToPDF } from '../../export/export-table';
import { LocaleProvider } from '../../frame/i18n';
import { ToastProvider } from '../../frame/toasts';
import { WeightUnitProvider } from '../../frame/weight-unit';
import { ExportHarnessList } from './ExportHarnessList';
import { SAMPLE_COLUMNS, sampleRecords } from './sample-records';

function mount(count: number): void {
  const host = document.createElement('div');
  host.id = 'export-harness';
  document.body.replaceChildren(host);
  createRoot(host).render(
    <LocaleProvider locale="ko">
      <ToastProvider>
        <WeightUnitProvider>
          <ExportHarnessList rows={sampleRecords(count)} />
        </WeightUnitProvider>
      </ToastProvider>
    </LocaleProvider>,
  );
}

// A report-style PDF: a cover, one section of `count` records and one section without rows.
function exportReport(count: number): Promise<string> {
  const sections = [
    { title: '납품 기록', subtitle: '2026년 12월', columns: SAMPLE_COLUMNS, rows: sampleRecords(count) },
    { title: '반품 기록', subtitle: '2026년 12월', columns: SAMPLE_COLUMNS, rows: [], emptyNote: '반품 없음' },
  ];
  const cover = {
    title: '월간 점검 보고서',
    facts: [{ label: '기간', value: '2026-12-01 ~ 2026-12-31' }, { label: '납품', value: `${count}건` }],
    notes: [{ text: '재고가 임계값 아래인 생두가 있습니다.', tone: 'warn' as const }, { text: '모든 납품이 기한 안에 끝났습니다.' }],
  };
  return exportSectionsToPDF(sections, '점검보고서', { unit: 'kg', cover });
}

(window as { cremaExportHarness?: unknown }).cremaExportHarness = { mount, saveLocalBackup, exportReport };
