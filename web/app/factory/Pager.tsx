// Prev, page buttons and Next under a list of 20 rows.
import { useT } from '../../frame/i18n';
import { pagerItems } from '../../inventory/ledger-summary';

export function Pager({ page, pages, onPage }: { page: number; pages: number; onPage: (page: number) => void }) {
  const t = useT();
  if (pages <= 1) return null;
  return (
    <nav className="pager" aria-label="pages">
      <button type="button" className="button button--secondary" disabled={page <= 1} onClick={() => onPage(page - 1)}>
        {t('factory.inventory.pager.prev')}
      </button>
      {pagerItems(page, pages).map((item, index) =>
        item === 'gap' ? (
          <span key={`gap-${index}`} className="pager__gap">…</span>
        ) : (
          <button
            key={item}
            type="button"
            className={item === page ? 'button pager__page pager__page--current' : 'button button--secondary pager__page'}
            aria-current={item === page ? 'page' : undefined}
            onClick={() => onPage(item)}
          >
            {item}
          </button>
        ),
      )}
      <button type="button" className="button button--secondary" disabled={page >= pages} onClick={() => onPage(page + 1)}>
        {t('factory.inventory.pager.next')}
      </button>
    </nav>
  );
}
