// Names of the files the viewer saves, without their extension.
import { localDate } from '../../frame/intl';

const NOT_LOG_NAME_CHARACTER = /[^A-Za-z0-9\p{Script=Hangul}\s-]/gu;
const NOT_LABEL_NAME_CHARACTER = /[^\w\p{Script=Hangul}-]+/gu;
const LABEL_NAME_MAX = 40;

// Latin letters, digits, Hangul, whitespace and "-" survive; whitespace runs become "-".
export function fileNamePart(name: string | null | undefined): string {
  return (name ?? '').replace(NOT_LOG_NAME_CHARACTER, '').trim().replace(/\s+/g, '-');
}

// "<local creation date>_<log name, else bean name, else roasting-log>". A name left empty by the cleaning falls
// through to the next, so no file is called "2024-06-15_".
export function logFileName(createdAt: string | Date, logName: string | null | undefined, beanName: string | null | undefined): string {
  const created = createdAt instanceof Date ? createdAt : new Date(createdAt);
  const date = Number.isNaN(created.getTime()) ? localDate() : localDate(created);
  const name = fileNamePart(logName) || fileNamePart(beanName) || 'roasting-log';
  return `${date}_${name}`;
}

export function labelFileName(beanName: string | null | undefined): string {
  const cleaned = Array.from((beanName ?? '').trim().replace(NOT_LABEL_NAME_CHARACTER, '_')).slice(0, LABEL_NAME_MAX).join('');
  return `label_${cleaned || 'label'}`;
}
