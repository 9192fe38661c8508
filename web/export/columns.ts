// Column definitions of a record export and the text of each header and cell, weights in the user's unit.
import { formatWeight, formatWeightKg, WEIGHT_UNIT_LABELS, type WeightUnit } from '../frame/weight';

export type ExportRow = Readonly<Record<string, unknown>>;

export interface ExportColumn<R = ExportRow> {
  key: string;
  label: string;
  value?: (row: R) => unknown;
  weight?: 'kg' | 'g';
  align?: 'left' | 'center' | 'right';
}

export function headerText<R>(column: ExportColumn<R>, unit: WeightUnit): string {
  return column.weight ? `${column.label}(${WEIGHT_UNIT_LABELS[unit]})` : column.label;
}

function rawValue<R>(column: ExportColumn<R>, row: R): unknown {
  return column.value ? column.value(row) : (row as Record<string, unknown>)[column.key];
}

function weightInput(value: unknown): number | string | null {
  return typeof value === 'number' || typeof value === 'string' ? value : null;
}

export function cellText<R>(column: ExportColumn<R>, row: R, unit: WeightUnit): string {
  const value = rawValue(column, row);
  if (column.weight) {
    const format = column.weight === 'kg' ? formatWeightKg : formatWeight;
    return format(weightInput(value), unit, { suffix: false, empty: '' });
  }
  return value === null || value === undefined ? '' : String(value);
}
