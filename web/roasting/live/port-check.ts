// A serial port picked on the live screen in a browser: connected through the screen's own connect step, then
// asked once for the profile's BT register so the user knows at once whether a roaster answers on it.
import type { ChannelSettings, StoredMachine } from '../../machines/machine-record';
import type { ValidationResult } from '../../roaster/simple-serial';

export interface BtRegister {
  slaveId: number;
  functionCode: number;
  address: number;
}

const present = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function functionCodeOf(s: ChannelSettings): number {
  if (present(s.functionCode)) return s.functionCode;
  const digits = /^FC(\d+)$/i.exec(s.readMethod ?? '')?.[1];
  if (digits) return Number(digits);
  return s.readMethod === 'input' || s.readMethod === 'inputRegister' ? 4 : 3;
}

// Null when the profile says nothing about where BT lives.
export function btRegisterOf(row: StoredMachine | null): BtRegister | null {
  const s = row?.bt_settings;
  if (!s || (!present(s.slaveId) && !present(s.address) && !present(s.functionCode) && !s.readMethod)) return null;
  return {
    slaveId: present(s.slaveId) && s.slaveId !== 0 ? s.slaveId : 1,
    functionCode: functionCodeOf(s),
    address: present(s.address) ? s.address : 0,
  };
}

export type PortCheckOutcome =
  | { kind: 'connectFailed' }
  | { kind: 'noBtConfig' }
  | { kind: 'verified'; value: number }
  // `error` is the reader's own text when the read threw; an unanswered read has none.
  | { kind: 'failed'; error: string | null };

export interface PortCheckDeps {
  // The screen's connect; true when a serial link is up afterwards.
  connect(): Promise<boolean>;
  validate(register: BtRegister): Promise<ValidationResult>;
  wait(ms: number): Promise<void>;
}

export const CHECK_DELAY_MS = 200;
// The poll the connect starts holds the line for one exchange at a time, so one unanswered read proves little.
const CHECK_ATTEMPTS = 3;

export async function checkPickedPort(row: StoredMachine | null, deps: PortCheckDeps): Promise<PortCheckOutcome> {
  if (!(await deps.connect())) return { kind: 'connectFailed' };
  const register = btRegisterOf(row);
  if (!register) return { kind: 'noBtConfig' };
  try {
    for (let attempt = 1; ; attempt += 1) {
      await deps.wait(CHECK_DELAY_MS);
      const result = await deps.validate(register);
      if (result.valid) return { kind: 'verified', value: result.value };
      if (attempt === CHECK_ATTEMPTS) return { kind: 'failed', error: null };
    }
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    return { kind: 'failed', error: message || null };
  }
}
