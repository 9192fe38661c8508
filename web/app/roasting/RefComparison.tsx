// How the roast's BT runs against the reference roast's at the same time.
import { useT } from '../../frame/i18n';
import { COMPARISON_COLORS, signedDegrees, type ReferenceComparison } from '../../roasting/references/reference-comparison';

export function RefComparison({ comparison, name }: { comparison: ReferenceComparison; name: string }) {
  const t = useT();
  return (
    <p className="ref-compare" role="status" data-testid="ref-compare" data-tone={comparison.tone}>
      <span>{t('bbp.refTitle')}</span>
      <span className="muted">{name}</span>
      <span className="ref-compare__value" style={{ color: COMPARISON_COLORS[comparison.tone] }}>
        {signedDegrees(comparison.difference)}
      </span>
    </p>
  );
}
