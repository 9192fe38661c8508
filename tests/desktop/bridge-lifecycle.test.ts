// The real crema-bridge beside a copy of the host: the page reaches it, quitting the window ends it, and a bridge
// that dies mid-run leaves the host working.
import { copyFile, chmod, readFile, writeFile } from 'node:fs/promises';
import { existsSync, readFileSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, describe, expect, inject, it } from 'vitest';

import { binPath } from '../lib/paths.mjs';
import { invokeOk, openWindow, tempFolder } from './lib/desktop.mjs';
import { eventually, processRunning as running } from '../lib/processes.mjs';

const STOPPED = '[CremaBridge] 앱 종료 — 내장 브릿지 종료됨';

// The host starts `crema-bridge` without arguments; this front moves the real bridge off the fixed ports (other
// runs on this machine may hold them) and keeps its first line, then becomes the bridge itself (same pid).
const FRONT = `#!/bin/sh
here=$(dirname "$0")
echo $$ > "$here/bridge.pid.tmp" && mv "$here/bridge.pid.tmp" "$here/bridge.pid"
exec "$here/crema-bridge.real" --port 0 --status-port -1 > "$here/bridge.out"
`;

const cleanups: Array<() => Promise<void>> = [];
afterAll(async () => {
  for (const cleanup of cleanups.reverse()) await cleanup();
});

async function hostWithBridge(): Promise<string> {
  const folder = await tempFolder();
  cleanups.push(folder.remove);
  await copyFile(binPath('crema-log'), join(folder.root, 'crema-log'));
  await chmod(join(folder.root, 'crema-log'), 0o755);
  await copyFile(binPath('crema-bridge'), join(folder.root, 'crema-bridge.real'));
  await chmod(join(folder.root, 'crema-bridge.real'), 0o755);
  await writeFile(join(folder.root, 'crema-bridge'), FRONT, { mode: 0o755 });
  return folder.root;
}

async function startedBridge(folder: string): Promise<{ pid: number; port: number }> {
  const pidFile = join(folder, 'bridge.pid');
  const pid = await eventually(() => existsSync(pidFile) && Number(readFileSync(pidFile, 'utf8')), 'the bridge');
  cleanups.push(async () => {
    if (running(pid)) process.kill(pid, 'SIGKILL');
  });
  const port = await eventually(() => {
    const text = existsSync(join(folder, 'bridge.out')) ? readFileSync(join(folder, 'bridge.out'), 'utf8') : '';
    const match = /ws:\/\/127\.0\.0\.1:(\d+)/.exec(text);
    return match ? Number(match[1]) : undefined;
  }, "the bridge's address");
  return { pid, port };
}

// Opens the bridge socket from the page (origin crema://app) and returns the bridge's answer to hello.
const HELLO_FROM_PAGE = `
  const ws = new WebSocket(args[0]);
  return await new Promise((resolve) => {
    const timer = setTimeout(() => resolve({ error: 'no answer' }), 5000);
    ws.onopen = () => ws.send(JSON.stringify({ type: 'hello', protocolVersion: 1 }));
    ws.onmessage = (event) => { clearTimeout(timer); ws.close(); resolve(JSON.parse(event.data)); };
    ws.onerror = () => { clearTimeout(timer); resolve({ error: 'socket error' }); };
  });`;

describe('the real bridge under the host', () => {
  it('answers the page and ends with the window', async () => {
    const folder = await hostWithBridge();
    const win = await openWindow({ display: inject('display'), binary: join(folder, 'crema-log') });
    cleanups.push(win.close);
    const { pid, port } = await startedBridge(folder);
    expect(readlinkSync(`/proc/${pid}/exe`)).toBe(join(folder, 'crema-bridge.real'));

    expect(await win.session.run(HELLO_FROM_PAGE, [`ws://127.0.0.1:${port}`])).toEqual({ type: 'hello', version: 1 });

    await win.session.closeWindow().catch(() => undefined);
    await win.output.waitFor(STOPPED);
    await eventually(() => !running(pid), 'the bridge to end');
  });

  it('a bridge killed mid-run leaves the host answering', async () => {
    const folder = await hostWithBridge();
    const win = await openWindow({ display: inject('display'), binary: join(folder, 'crema-log') });
    cleanups.push(win.close);
    const { pid, port } = await startedBridge(folder);

    process.kill(pid, 'SIGKILL');
    await eventually(() => !running(pid), 'the bridge to die');
    expect(await win.session.run(HELLO_FROM_PAGE, [`ws://127.0.0.1:${port}`])).toEqual({ error: 'socket error' });
    expect(await invokeOk(win.session, 'is_connected')).toBe(false);
    expect(await invokeOk(win.session, 'get_backup_directory')).toBe(join(win.dataHome, 'CremaLog', 'backups'));
    expect((await readFile(join(folder, 'bridge.out'), 'utf8')).startsWith('[CremaBridge] listening ')).toBe(true);

    await win.session.closeWindow().catch(() => undefined);
    await win.output.waitFor(STOPPED);
  });
});
