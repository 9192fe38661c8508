// The side panel's three tabs; the arrow keys move between them.
import { useRef, type KeyboardEvent, type ReactNode } from 'react';
import { useT } from '../../frame/i18n';

export type SideTab = 'device' | 'batch' | 'events';
const TABS: readonly SideTab[] = ['device', 'batch', 'events'];
const LABEL_KEY: Record<SideTab, string> = { device: 'info.tabDevice', batch: 'info.tabBatch', events: 'info.tabEvent' };

export function SidePanel({
  tab,
  onTab,
  eventCount,
  children,
}: {
  tab: SideTab;
  onTab: (tab: SideTab) => void;
  eventCount: number;
  children: ReactNode;
}) {
  const t = useT();
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    event.preventDefault();
    const step = event.key === 'ArrowRight' ? 1 : -1;
    const next = (TABS.indexOf(tab) + step + TABS.length) % TABS.length;
    onTab(TABS[next]);
    buttons.current[next]?.focus();
  };
  return (
    <aside className="side-panel card">
      <div className="side-panel__tabs" role="tablist" onKeyDown={onKey}>
        {TABS.map((name, i) => (
          <button
            type="button"
            role="tab"
            key={name}
            ref={(el) => {
              buttons.current[i] = el;
            }}
            aria-selected={tab === name}
            tabIndex={tab === name ? 0 : -1}
            className={tab === name ? 'side-panel__tab side-panel__tab--active' : 'side-panel__tab'}
            onClick={() => onTab(name)}
          >
            {t(`roastingLog.${LABEL_KEY[name]}`)}
            {name === 'events' && ` (${eventCount})`}
          </button>
        ))}
      </div>
      <div role="tabpanel">{children}</div>
    </aside>
  );
}
