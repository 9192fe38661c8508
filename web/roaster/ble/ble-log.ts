// The diagnostic page's event log: newest line first on screen, bounded, and copied oldest first so a pasted
// capture reads in the order things happened.

export const MAX_LOG_LINES = 800;

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

export function logTime(date: Date): string {
  const clock = [date.getHours(), date.getMinutes(), date.getSeconds()].map((n) => pad(n)).join(':');
  return `${clock}.${pad(date.getMilliseconds(), 3)}`;
}

export function addLogLine(lines: readonly string[], text: string, at: Date): string[] {
  return [`${logTime(at)} ${text}`, ...lines.slice(0, MAX_LOG_LINES - 1)];
}

export function logCopyText(lines: readonly string[]): string {
  return [...lines].reverse().join('\n');
}
