// What a catalogue model shows on each of its channels when roaster-sim presents it with BT and ET pinned: BT and
// ET where they sit, the temperature extra channels following ET, every other channel a steady 50, and a register
// two channels share showing the first one's value (the simulator's rules, restated for the check).
import type { CatalogModel, RegisterSpec } from '../../web/roaster/catalog';
import { TEMPERATURE_EXTRA_KEYS } from '../../web/roaster/fahrenheit';

export const STEADY_VALUE = 50;

// A fixed number is a setting the roaster starts with.
export type Source = 'bt' | 'et' | 'steady' | number;

export interface ChannelCheck {
  // Where the page reports it: a Reading field, or "extra:<key>".
  field: string;
  source: Source;
  tolerance: number;
}

export interface Temperatures {
  bt: number;
  et: number;
}

interface Occupant {
  register: RegisterSpec;
  source: Source;
  from: number;
  to: number;
}

// Modbus counts registers; S7 counts bytes.
function span(register: RegisterSpec, s7: boolean): number {
  const wide = register.dataType === 'float' || register.encoding === 'int32';
  return s7 ? (wide ? 4 : 2) : wide ? 2 : 1;
}

const placeOf = (r: RegisterSpec, s7: boolean) => (s7 ? `db${r.s7?.db}` : `${r.slaveId}/${r.functionCode}`);

// A register's resolution in °C terms: a °F value is converted and rounded to one decimal on the page.
function toleranceOf(register: RegisterSpec, source: Source, fahrenheit: boolean): number {
  const step = register.dataType === 'float' && register.encoding !== 'int32' ? 0.01 : register.scaleFactor;
  return (source === 'bt' || source === 'et') && fahrenheit ? (step * 5) / 9 + 0.06 : step + 1e-9;
}

export interface RoleField {
  role: 'bt' | 'et' | 'gas' | 'air' | 'drum';
  field: string;
}

// The roles a source reports, by the Reading field it puts them in.
export const SERIAL_FIELDS: readonly RoleField[] = [
  { role: 'bt', field: 'bt' }, { role: 'et', field: 'et' },
  { role: 'gas', field: 'gas' }, { role: 'air', field: 'airflow' }, { role: 'drum', field: 'drumSpeed' },
];
export const BRIDGE_FIELDS: readonly RoleField[] = [
  { role: 'bt', field: 'bt' }, { role: 'et', field: 'et' },
  { role: 'gas', field: 'burner' }, { role: 'air', field: 'airPressure' }, { role: 'drum', field: 'drumSpeed' },
];

// `withExtras`: the bridge reads extra channels, the serial poller does not.
export function channelChecks(model: CatalogModel, fields: readonly RoleField[], withExtras: boolean): ChannelCheck[] {
  const s7 = model.protocol === 's7';
  const fahrenheit = model.temperatureUnit === 'F';
  const occupants: Occupant[] = [];
  const checks: ChannelCheck[] = [];
  const place = (register: RegisterSpec | undefined, own: Source, field: string | null) => {
    // Slave 0 marks a value the roaster does not offer on the bus.
    if (!register || (!s7 && register.slaveId === 0)) return;
    const from = register.address;
    const to = from + span(register, s7) - 1;
    const first = occupants.find((o) => placeOf(o.register, s7) === placeOf(register, s7) && o.from <= to && from <= o.to);
    if (!first) occupants.push({ register, source: own, from, to });
    if (field) checks.push({ field, source: first?.source ?? own, tolerance: toleranceOf(register, own, fahrenheit) });
  };
  const roleField = (role: RoleField['role']) => fields.find((f) => f.role === role)?.field ?? null;
  place(model.bt, 'bt', roleField('bt'));
  place(model.et, 'et', roleField('et'));
  // S7 rows carry no control roles; the simulator and the S7 plan both leave them out.
  if (!s7) for (const role of ['gas', 'air', 'drum'] as const) place(model[role], 'steady', roleField(role));
  for (const extra of model.extraChannels ?? []) {
    if (s7 && !extra.s7) continue;
    place(extra, TEMPERATURE_EXTRA_KEYS.has(extra.key) ? 'et' : 'steady', withExtras ? `extra:${extra.key}` : null);
  }
  return checks;
}

export function expectedValue(check: ChannelCheck, t: Temperatures): number {
  if (typeof check.source === 'number') return check.source;
  return check.source === 'steady' ? STEADY_VALUE : t[check.source];
}
