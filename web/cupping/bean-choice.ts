// What a pick in the bean chooser puts into the score form: a lot's bean, or a roast log's bean with the link to it.
export interface BeanChoice {
  bean_name: string;
  bean_origin?: string | null;
  bean_variety?: string | null;
  bean_processing?: string | null;
  roast_level?: string | null;
  roast_date?: string | null;
  roaster_name?: string | null;
  bean_id?: string | null;
  green_bean_lot_id?: string | null;
  roasting_log_id?: string | null;
}

export interface ChooserLot {
  id: string;
  lot_number: string;
  bean_id: string | null;
  bean_name: string | null;
  origin: string | null;
  variety: string | null;
  processing_method: string | null;
  current_quantity_kg: number | string;
}

export interface ChooserLog {
  id: string;
  log_name: string | null;
  bean_name: string | null;
  roast_level: string | null;
  roast_date: string | null;
  created_at: string;
  green_bean_lots?: ChooserLot | null;
}

export const UNSET_BEAN = '미입력';

const usable = (name: string | null | undefined): name is string => !!name && name.trim() !== '' && name.trim() !== UNSET_BEAN;

export function choiceFromLot(lot: ChooserLot): BeanChoice {
  return {
    bean_name: lot.bean_name ?? '', bean_origin: lot.origin, bean_variety: lot.variety, bean_processing: lot.processing_method,
    bean_id: lot.bean_id, green_bean_lot_id: lot.id,
  };
}

// A log whose bean was never named takes its lot's bean, else its own name.
export function choiceFromLog(log: ChooserLog): BeanChoice {
  const link = { roasting_log_id: log.id, roast_level: log.roast_level, roast_date: log.roast_date ?? log.created_at.slice(0, 10) };
  if (usable(log.bean_name)) return { ...link, bean_name: log.bean_name.trim() };
  const lot = log.green_bean_lots;
  if (lot && usable(lot.bean_name)) return { ...choiceFromLot(lot), ...link };
  return { ...link, bean_name: log.log_name || log.bean_name || '' };
}

const matches = (needle: string, ...haystack: (string | null)[]) =>
  haystack.some((text) => (text ?? '').toLowerCase().includes(needle.trim().toLowerCase()));

export const filterLots = (lots: readonly ChooserLot[], search: string) => lots.filter((l) => matches(search, l.bean_name, l.origin));
export const filterLogs = (logs: readonly ChooserLog[], search: string) => logs.filter((l) => matches(search, l.log_name, l.bean_name));
