// One scored sample: bean, total and its class, the radar, tags and notes, and its actions.
import { useT } from '../../frame/i18n';
import type { CuppingRecord } from '../../cupping/cupping-records';
import { getScoreClassification } from '../../cupping/score-sheet';
import { RADAR_COLORS, RadarChart } from './RadarChart';

interface Props {
  record: CuppingRecord;
  onEdit: () => void;
  onDelete: () => void;
  onToggleShare: () => void;
}

export function SampleCard({ record, onEdit, onDelete, onToggleShare }: Props) {
  const t = useT();
  const total = record.total_score;
  const cls = total === null ? null : getScoreClassification(total);
  return (
    <article className="card cupping-sample" data-testid="cupping-sample" data-id={record.id}>
      <header className="cupping-sample__head">
        <h4>{record.bean_name || t('cupping.page.unnamed')}</h4>
        {total !== null && cls && (
          <span className="cupping-sample__score" style={{ color: cls.color }} data-testid="sample-total">
            {total.toFixed(2).replace(/\.?0+$/, '')} · {t(`cupping.classification.${cls.en}`)}
          </span>
        )}
      </header>
      <RadarChart series={[{ values: record, color: RADAR_COLORS[0] }]} size={160} />
      {record.flavor_tags.length > 0 && (
        <ul className="cupping-tags">{record.flavor_tags.map((tag) => <li key={tag} className="chip">{tag}</li>)}</ul>
      )}
      {record.notes && <p className="muted cupping-sample__notes">{record.notes}</p>}
      <footer className="cupping-sample__actions">
        <button type="button" className="button button--text" name="editSample" onClick={onEdit}>{t('cupping.list.edit')}</button>
        <button type="button" className="button button--text" name="shareSample" aria-pressed={record.is_public} onClick={onToggleShare}>
          {record.is_public ? t('cupping.list.unshare') : t('cupping.list.share')}
        </button>
        <button type="button" className="button button--text button--danger" name="deleteSample" onClick={onDelete}>{t('cupping.list.delete')}</button>
      </footer>
    </article>
  );
}
