// The bean chooser: a typed bean, a lot in stock or a roast log. Opening reads the logs and, when there are any and
// no tab was picked yet, shows the logs tab.
import { useEffect, useRef, useState } from 'react';

import { createClient } from '../../frame/cloud';
import { Dialog } from '../../frame/Dialog';
import { useT } from '../../frame/i18n';
import {
  type BeanChoice, choiceFromLog, choiceFromLot, type ChooserLog, type ChooserLot, filterLogs, filterLots,
} from '../../cupping/bean-choice';
import { normalizeOrigin, ORIGIN_SUGGESTIONS } from '../../cupping/score-sheet';

type Tab = 'manual' | 'inventory' | 'logs';
const PROCESSING = ['Washed', 'Natural', 'Honey', 'Anaerobic', 'Other'];
const LEVELS = ['Light', 'Medium-Light', 'Medium', 'Medium-Dark', 'Dark'];
const LOT_COLUMNS = 'id, lot_number, bean_id, bean_name, origin, variety, processing_method, current_quantity_kg';

export function BeanChooser({ userId, onPick, onCancel }: { userId: string; onPick: (choice: BeanChoice) => void; onCancel: () => void }) {
  const t = useT();
  const [tab, setTab] = useState<Tab>('manual');
  const picked = useRef(false);
  const [lots, setLots] = useState<ChooserLot[]>([]);
  const [logs, setLogs] = useState<ChooserLog[]>([]);
  const [search, setSearch] = useState('');
  const [manual, setManual] = useState({ bean_name: '', bean_origin: '', bean_variety: '', bean_processing: '', roast_level: '', roaster_name: '' });

  useEffect(() => {
    const client = createClient();
    void client.from('green_bean_lots').select(LOT_COLUMNS).eq('user_id', userId).eq('status', 'active')
      .gt('current_quantity_kg', 0).order('created_at', { ascending: false })
      .then(({ data }) => setLots((data ?? []) as ChooserLot[]));
    void client.from('roasting_logs').select(`id, log_name, bean_name, roast_level, roast_date, created_at, green_bean_lots(${LOT_COLUMNS})`)
      .eq('user_id', userId).order('created_at', { ascending: false }).limit(50)
      .then(({ data }) => {
        const list = (data ?? []) as unknown as ChooserLog[];
        setLogs(list);
        if (list.length > 0 && !picked.current) setTab('logs');
      });
  }, [userId]);

  const choose = (next: Tab) => {
    picked.current = true;
    setTab(next);
  };
  const set = (key: keyof typeof manual) => (e: { target: { value: string } }) => setManual({ ...manual, [key]: e.target.value });

  return (
    <Dialog title={t('cupping.beanSelector.title')} wide onCancel={onCancel}>
      <div className="cupping-chooser" data-testid="bean-chooser">
        <div className="cupping-tabs" role="tablist">
          {(['manual', 'inventory', 'logs'] as const).map((k) => (
            <button key={k} type="button" role="tab" name={`chooser-${k}`} aria-selected={tab === k} className="button button--text" onClick={() => choose(k)}>
              {t(`cupping.beanSelector.${k}`)}
            </button>
          ))}
        </div>
        {tab === 'manual' ? (
          <div className="cupping-form__grid">
            {logs.length > 0 && <p className="muted">{t('cupping.beanSelector.manualNotLinked')}</p>}
            <label className="field"><span>{t('cupping.beanSelector.beanName')}</span><input name="manual-bean" value={manual.bean_name} onChange={set('bean_name')} /></label>
            <label className="field"><span>{t('cupping.beanSelector.origin')}</span>
              <input name="manual-origin" list="chooser-origins" value={manual.bean_origin} onChange={set('bean_origin')}
                onBlur={() => setManual((m) => ({ ...m, bean_origin: normalizeOrigin(m.bean_origin) }))} /></label>
            <datalist id="chooser-origins">{ORIGIN_SUGGESTIONS.map((o) => <option key={o} value={o} />)}</datalist>
            <label className="field"><span>{t('cupping.beanSelector.variety')}</span><input name="manual-variety" value={manual.bean_variety} onChange={set('bean_variety')} /></label>
            <label className="field"><span>{t('cupping.beanSelector.processing')}</span>
              <select name="manual-processing" value={manual.bean_processing} onChange={set('bean_processing')}>
                <option value="" />{PROCESSING.map((p) => <option key={p}>{p}</option>)}
              </select></label>
            <label className="field"><span>{t('cupping.beanSelector.roastLevel')}</span>
              <select name="manual-level" value={manual.roast_level} onChange={set('roast_level')}>
                <option value="" />{LEVELS.map((p) => <option key={p}>{p}</option>)}
              </select></label>
            <label className="field"><span>{t('cupping.beanSelector.roaster')}</span><input name="manual-roaster" value={manual.roaster_name} onChange={set('roaster_name')} /></label>
            <button type="button" className="button" name="manual-add" disabled={manual.bean_name.trim() === ''}
              onClick={() => onPick({ ...manual, roast_level: manual.roast_level || null })}>{t('cupping.beanSelector.add')}</button>
          </div>
        ) : (
          <>
            <input type="search" name="chooser-search" placeholder={t('cupping.beanSelector.search')} value={search} onChange={(e) => setSearch(e.target.value)} />
            <ul className="cupping-choices">
              {tab === 'inventory'
                ? filterLots(lots, search).map((lot) => (
                  <li key={lot.id}><button type="button" className="cupping-choice" onClick={() => onPick(choiceFromLot(lot))}>
                    <strong>{lot.bean_name}</strong>
                    <span className="muted">{t('cupping.beanSelector.lotLine', { lot: lot.lot_number, qty: Number(lot.current_quantity_kg) })}</span>
                  </button></li>
                ))
                : filterLogs(logs, search).map((log) => (
                  <li key={log.id}><button type="button" className="cupping-choice" data-testid="chooser-log" onClick={() => onPick(choiceFromLog(log))}>
                    <strong>{log.log_name}</strong><span className="muted">{log.bean_name}</span>
                  </button></li>
                ))}
            </ul>
          </>
        )}
      </div>
    </Dialog>
  );
}
