// The whole serial path through the real window: page → invoke → host → pty → roaster-sim, and the reply back.
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { invoke, invokeOk, openWindow } from './lib/desktop.mjs';
import { crcOk, readRequest, replyRegisters } from './lib/modbus.mjs';
import { startRoasterSim } from '../lib/roaster-sim.mjs';

let win: Awaited<ReturnType<typeof openWindow>>;
let sim: Awaited<ReturnType<typeof startRoasterSim>>;
let description: string;

beforeAll(async () => {
  sim = await startRoasterSim(['--baud', '9600', '--slave', '1']);
  description = `${sim.pty} (Roaster Sim)`;
  win = await openWindow({ display: inject('display'), env: { CREMA_TEST_SERIAL_PORTS: `${sim.pty}=Roaster Sim` } });
});

afterAll(async () => {
  await win?.close();
  await sim?.stop();
});

async function simValues(): Promise<{ bt: number; et: number }> {
  const reply = (await sim.command('get')).join(' ');
  const match = /BT (-?[\d.]+) ET (-?[\d.]+)/.exec(reply);
  if (!match) throw new Error(`unexpected get reply: ${reply}`);
  return { bt: Number(match[1]), et: Number(match[2]) };
}

const transfer = (request: number[], expectedLen: number, timeoutMs = 1000) =>
  invoke(win.session, 'serial_transfer', { request, expectedLen, timeoutMs });

describe('serial through the window', () => {
  it('lists the simulator pty as a USB port and connects by its description', async () => {
    expect(await invokeOk(win.session, 'get_connection_type')).toBeNull();
    expect(await invokeOk(win.session, 'list_serial_ports')).toContain(description);
    expect(
      await invokeOk(win.session, 'connect_serial', {
        port: description,
        baudRate: 9600,
        parity: 'none',
        stopBits: 1,
        dataBits: 8,
      }),
    ).toBe(`시리얼 포트 ${sim.pty} 연결 성공 (9600bps)`);
    expect(await invokeOk(win.session, 'is_connected')).toBe(true);
    expect(await invokeOk(win.session, 'get_connection_type')).toBe('serial');
  });

  it.each([
    ['BT and ET', 3, 0, 2, ['bt', 'et']],
    ['BT and ET (input registers)', 4, 0, 2, ['bt', 'et']],
    ['ET alone', 3, 1, 1, ['et']],
  ] as const)('reads %s with function %i and hands the page the values the roaster holds', async (_n, fc, address, count, keys) => {
    await sim.command('set bt 187.4');
    await sim.command('set et 215.2');
    const held = await simValues();
    const reply = await transfer(readRequest(1, fc, address, count), 5 + 2 * count);
    expect(reply.ok).toBe(true);
    const bytes: number[] = reply.ok ? reply.value : [];
    expect(bytes.slice(0, 3)).toEqual([1, fc, 2 * count]);
    expect(bytes).toHaveLength(5 + 2 * count);
    expect(crcOk(bytes)).toBe(true);
    expect(replyRegisters(bytes)).toEqual(keys.map((k) => Math.round(held[k] * 10)));
  });

  it('follows a changed value', async () => {
    await sim.command('set bt 95.5');
    const reply = await invokeOk(win.session, 'serial_transfer', {
      request: readRequest(1, 3, 0, 1),
      expectedLen: 7,
      timeoutMs: 1000,
    });
    expect(replyRegisters(reply)).toEqual([Math.round((await simValues()).bt * 10)]);
  });

  it.each([
    ['a reply in two pieces arrives whole', 'split 40', 'split off', 7],
    ['a truncated reply comes back short, not as an error', 'truncate 3', 'truncate off', 3],
    ['a silent roaster gives an empty answer, not an error', 'silence on', 'silence off', 0],
  ])('%s', async (_name, fault, cure, length) => {
    await sim.command(fault);
    try {
      const reply = await invokeOk(win.session, 'serial_transfer', {
        request: readRequest(1, 3, 0, 1),
        expectedLen: 7,
        timeoutMs: 300,
      });
      expect(reply).toHaveLength(length);
      if (length > 0) expect(reply.slice(0, 2)).toEqual([1, 3]);
    } finally {
      await sim.command(cure);
    }
  });

  it('refuses exchanges after disconnect', async () => {
    expect(await invokeOk(win.session, 'disconnect_serial')).toBeNull();
    expect(await invokeOk(win.session, 'is_connected')).toBe(false);
    expect(await invokeOk(win.session, 'get_connection_type')).toBeNull();
    expect(await transfer(readRequest(1, 3, 0, 1), 7)).toEqual({ ok: false, error: '시리얼 포트가 연결되지 않음' });
  });

  it('reports a port that cannot be opened with the system reason', async () => {
    const reply = await invoke(win.session, 'connect_serial', {
      port: '/dev/no-such-serial-port',
      baudRate: 9600,
      parity: 'none',
      stopBits: 1,
      dataBits: 8,
    });
    expect(reply.ok).toBe(false);
    expect(reply.ok === false && reply.error).toMatch(/^시리얼 연결 실패: \S/);
    expect(await invokeOk(win.session, 'is_connected')).toBe(false);
  });
});
