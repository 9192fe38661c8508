// A bare record list with the export menu, the way a factory list screen puts it together.
import { ExportMenu } from '../../export/ExportMenu';
import { useSelection } from '../../export/use-selection';
import { SAMPLE_COLUMNS, type SampleRecord } from './sample-records';

export function ExportHarnessList({ rows }: { rows: readonly SampleRecord[] }) {
  const [selection, snapshot] = useSelection(rows, (row) => row.id, (row) => row.date);
  return (
    <section className="card">
      <ExportMenu selection={selection} snapshot={snapshot} rows={rows} columns={SAMPLE_COLUMNS} fileName="납품기록" title="납품 기록" />
      <table>
        <thead>
          <tr>
            <th><input type="checkbox" aria-label="all" checked={snapshot.allSelected} onChange={() => selection.toggleAll()} /></th>
            {SAMPLE_COLUMNS.map((column) => <th key={column.key}>{column.label}</th>)}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.id}>
              <td><input type="checkbox" aria-label={row.id} checked={snapshot.selectedIds.has(row.id)} onChange={() => selection.toggle(row.id)} /></td>
              <td>{row.date}</td>
              <td>{row.customer}</td>
              <td>{row.product}</td>
              <td>{row.weightKg}</td>
              <td>{row.note}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
