// The emergency maintenance window: while it runs every page but sign-in is covered, administrators excepted.

export interface MaintenanceWindow {
  start: Date;
  end: Date;
}

export function maintenanceWindow(start: string, end: string): MaintenanceWindow | null {
  const from = new Date(start);
  const to = new Date(end);
  return Number.isNaN(from.getTime()) || Number.isNaN(to.getTime()) ? null : { start: from, end: to };
}

export function inMaintenance(window: MaintenanceWindow | null, now: Date): boolean {
  return window !== null && now >= window.start && now <= window.end;
}

// The schedule in Korea Standard Time, where the roasteries are, formatted for the page's language.
export function formatSchedule(window: MaintenanceWindow, intlLocale: string): { start: string; end: string } {
  const format = new Intl.DateTimeFormat(intlLocale, {
    timeZone: 'Asia/Seoul',
    dateStyle: 'medium',
    timeStyle: 'short',
  });
  return { start: `${format.format(window.start)} (UTC+9)`, end: `${format.format(window.end)} (UTC+9)` };
}
