// Small controlled inputs of the machine dialogs: numbers that may be blank while typed, and selects of
// fixed numeric or text choices.
import type { InputHTMLAttributes } from 'react';

type NumberProps = Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'type'> & {
  value: number | null | undefined;
  onChange: (value: number | undefined) => void;
};

export function NumberInput({ value, onChange, ...rest }: NumberProps) {
  return (
    <input
      type="number"
      value={value ?? ''}
      onChange={(event) => onChange(event.target.value === '' ? undefined : Number(event.target.value))}
      {...rest}
    />
  );
}

export interface Choice<T extends string | number> {
  value: T;
  label: string;
}

// A stored value outside the choices (an older row) stays selectable instead of being silently replaced.
export function ChoiceSelect<T extends string | number>({
  name,
  value,
  choices,
  onChange,
  'aria-label': ariaLabel,
}: {
  name: string;
  value: T | undefined;
  choices: readonly Choice<T>[];
  onChange: (value: T) => void;
  'aria-label'?: string;
}) {
  const all = value === undefined || choices.some((c) => c.value === value) ? choices : [...choices, { value, label: String(value) }];
  const numeric = typeof (all[0]?.value ?? '') === 'number';
  return (
    <select
      name={name}
      aria-label={ariaLabel}
      value={value === undefined ? '' : String(value)}
      onChange={(event) => onChange((numeric ? Number(event.target.value) : event.target.value) as T)}
    >
      {value === undefined && <option value="" disabled />}
      {all.map((c) => (
        <option key={String(c.value)} value={String(c.value)}>
          {c.label}
        </option>
      ))}
    </select>
  );
}

export const numberChoices = (values: readonly number[]): Choice<number>[] => values.map((value) => ({ value, label: String(value) }));
