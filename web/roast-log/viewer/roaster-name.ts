// Which roaster a saved log names: the profile snapshot's name, else the machine text — unless that text is only
// the machine's id, which means nothing to a reader.
const UUID_SHAPE = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export function isUuidShaped(text: string): boolean {
  return UUID_SHAPE.test(text.trim());
}

export function roasterName(machineConfig: unknown, machine: string | null | undefined): string {
  const snapshot = machineConfig && typeof machineConfig === 'object' ? (machineConfig as { name?: unknown }).name : null;
  if (typeof snapshot === 'string' && snapshot.trim() !== '') return snapshot.trim();
  const text = (machine ?? '').trim();
  return text === '' || isUuidShaped(text) ? '-' : text;
}
