// The bridge process the host starts from its own folder: started with the window, gone when the window closes,
// and a missing bridge costs nothing but a log line.
import { copyFile, chmod, readFile, writeFile } from 'node:fs/promises';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, describe, expect, inject, it } from 'vitest';

import { binPath } from '../lib/paths.mjs';
import { invokeOk, openWindow, tempFolder } from './lib/desktop.mjs';
import { eventually, processRunning as running } from '../lib/processes.mjs';

const STARTED = '[CremaBridge] 내장 브릿지 sidecar 기동됨 (ws://localhost:8765)';
const STOPPED = '[CremaBridge] 앱 종료 — 내장 브릿지 종료됨';

// Records how it was started, then waits to be killed.
const STAND_IN = `#!/bin/sh
here=$(dirname "$0")
echo "$CREMA_BRIDGE_EMBEDDED" > "$here/bridge.env"
echo $$ > "$here/bridge.pid.tmp" && mv "$here/bridge.pid.tmp" "$here/bridge.pid"
exec sleep 300
`;

const cleanups: Array<() => Promise<void>> = [];
afterAll(async () => {
  for (const cleanup of cleanups.reverse()) await cleanup();
});

async function hostCopy(withBridge: boolean): Promise<string> {
  const folder = await tempFolder();
  cleanups.push(folder.remove);
  await copyFile(binPath('crema-log'), join(folder.root, 'crema-log'));
  await chmod(join(folder.root, 'crema-log'), 0o755);
  if (withBridge) {
    await writeFile(join(folder.root, 'crema-bridge'), STAND_IN, { mode: 0o755 });
  }
  return folder.root;
}

describe('bridge process', () => {
  it('starts the bridge beside the host and leaves none behind once the window is closed', async () => {
    const folder = await hostCopy(true);
    const win = await openWindow({ display: inject('display'), binary: join(folder, 'crema-log') });
    cleanups.push(win.close);
    const pidFile = join(folder, 'bridge.pid');
    const pid = await eventually(() => existsSync(pidFile) && Number(readFileSync(pidFile, 'utf8')), 'the bridge');
    cleanups.push(async () => {
      if (running(pid)) process.kill(pid, 'SIGKILL');
    });
    expect(running(pid)).toBe(true);
    expect((await readFile(join(folder, 'bridge.env'), 'utf8')).trim()).toBe('1');
    await win.output.waitFor(STARTED);

    await win.session.closeWindow().catch(() => undefined);
    await win.output.waitFor(STOPPED);
    await eventually(() => !running(pid), 'the bridge to end');
    expect(win.output.lines.indexOf(STARTED)).toBeLessThan(win.output.lines.indexOf(STOPPED));
  });

  it('reports a missing bridge on standard error and keeps the window working', async () => {
    const folder = await hostCopy(false);
    const win = await openWindow({ display: inject('display'), binary: join(folder, 'crema-log') });
    cleanups.push(win.close);
    await win.errors.waitFor(/^\[CremaBridge\] sidecar 로드 실패: \S/);

    expect(await invokeOk(win.session, 'is_connected')).toBe(false);
    expect(await invokeOk(win.session, 'get_backup_directory')).toBe(join(win.dataHome, 'CremaLog', 'backups'));
    expect(win.output.lines).not.toContain(STARTED);
  });
});
