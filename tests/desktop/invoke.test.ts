// The command bridge's own refusals: unknown names and bad arguments are rejected before any command runs.
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { invoke, invokeOk, openWindow } from './lib/desktop.mjs';
import { startRoasterSim } from '../lib/roaster-sim.mjs';

let win: Awaited<ReturnType<typeof openWindow>>;
let sim: Awaited<ReturnType<typeof startRoasterSim>>;

beforeAll(async () => {
  sim = await startRoasterSim();
  win = await openWindow({ display: inject('display'), env: { CREMA_TEST_SERIAL_PORTS: `${sim.pty}=Roaster Sim` } });
});

afterAll(async () => {
  await win?.close();
  await sim?.stop();
});

describe('invoke', () => {
  it('rejects a command name the host does not have', async () => {
    expect(await invoke(win.session, 'format_disk', {})).toEqual({
      ok: false,
      error: 'command format_disk not found',
    });
  });

  const line = { parity: 'none', stopBits: 1, dataBits: 8 };
  const probe = { baudRate: 9600, parity: 'none', stopBits: 1, functionCode: 3, address: 0 };
  it.each([
    ['connect_serial', 'missing', 'baudRate', () => ({ port: sim.pty, ...line })],
    ['connect_serial', 'text for a number', 'baudRate', () => ({ port: sim.pty, baudRate: '9600', ...line })],
    ['connect_serial', 'negative', 'baudRate', () => ({ port: sim.pty, baudRate: -9600, ...line })],
    ['connect_serial', 'above 255', 'dataBits', () => ({ port: sim.pty, baudRate: 9600, ...line, dataBits: 256 })],
    ['connect_serial', 'missing', 'port', () => ({ baudRate: 9600, ...line })],
    ['serial_transfer', 'missing', 'expectedLen', () => ({ request: [1, 3, 0, 0, 0, 1], timeoutMs: 100 })],
    ['serial_transfer', 'a fraction', 'timeoutMs', () => ({ request: [1], expectedLen: 7, timeoutMs: 0.5 })],
    ['serial_transfer', 'not a list', 'request', () => ({ request: 'AQM=', expectedLen: 7, timeoutMs: 100 })],
    ['auto_detect_roaster', 'above 255', 'slaveId', () => ({ ...probe, slaveId: 256 })],
    ['auto_detect_roaster', 'above 65535', 'address', () => ({ ...probe, slaveId: 1, address: 65536 })],
    ['save_local_backup', 'missing', 'logData', () => ({ logId: 'log-1' })],
    ['read_local_backup', 'a number for text', 'filepath', () => ({ filepath: 5 })],
  ])('%s with %s %s rejects with an argument error', async (cmd, _how, key, args) => {
    const reply = await invoke(win.session, cmd, args());
    expect(reply.ok).toBe(false);
    expect(reply.ok === false && reply.error).toMatch(/^invalid args/);
    expect(reply.ok === false && reply.error).toContain(key);
  });

  it('leaves the serial state and the backup folder untouched after refused calls', async () => {
    // The refusals above included a connect_serial naming a live pty: it must not have been opened.
    expect(await invokeOk(win.session, 'is_connected')).toBe(false);
    expect(await invokeOk(win.session, 'get_connection_type')).toBeNull();
    expect(await invoke(win.session, 'serial_transfer', { request: [1], expectedLen: 0, timeoutMs: 50 })).toEqual({
      ok: false,
      error: '시리얼 포트가 연결되지 않음',
    });
    expect(await invokeOk(win.session, 'list_local_backups')).toEqual([]);
  });
});
