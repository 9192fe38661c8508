// Records shown as sessions: one group per session name and date (a record without a name is its own group),
// newest date first, samples in load order; and the active session kept in the tab's session storage.
import type { CuppingRecord } from './cupping-records';

export interface SessionGroup {
  key: string;
  sessionName: string;
  cupperName: string | null;
  cuppingDate: string;
  samples: CuppingRecord[];
}

export function groupSessions(records: readonly CuppingRecord[], unnamed: string): SessionGroup[] {
  const groups = new Map<string, SessionGroup>();
  for (const record of records) {
    const key = record.session_name ? `${record.session_name}_${record.cupping_date}` : `#${record.id}`;
    let group = groups.get(key);
    if (!group) {
      group = {
        key, sessionName: record.session_name || record.bean_name || unnamed, cupperName: record.cupper_name,
        cuppingDate: record.cupping_date, samples: [],
      };
      groups.set(key, group);
    }
    group.samples.push(record);
  }
  return [...groups.values()].sort((a, b) => (a.cuppingDate < b.cuppingDate ? 1 : a.cuppingDate > b.cuppingDate ? -1 : 0));
}

// Missing totals count as 0.
export function groupAverage(group: SessionGroup): number {
  return group.samples.reduce((sum, s) => sum + (s.total_score ?? 0), 0) / group.samples.length;
}

// Beans of the group with at least two records overall, each once.
export function trendBeans(group: SessionGroup, beansWithTwo: ReadonlySet<string>): string[] {
  return [...new Set(group.samples.map((s) => s.bean_name ?? ''))].filter((bean) => beansWithTwo.has(bean));
}

export const ACTIVE_SESSION_KEY = 'cupping_activeSession';

export interface ActiveSession {
  name: string;
  cupper: string;
  date: string;
}

export function parseActiveSession(stored: string | null): ActiveSession | null {
  if (!stored) return null;
  try {
    const value = JSON.parse(stored) as Partial<ActiveSession> | null;
    if (!value || typeof value.name !== 'string' || value.name === '') return null;
    return { name: value.name, cupper: typeof value.cupper === 'string' ? value.cupper : '', date: typeof value.date === 'string' ? value.date : '' };
  } catch {
    return null;
  }
}
