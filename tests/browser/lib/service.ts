// The cloud service the pages talk to. crema-cloud does not carry the accounts routes yet, so this starts the
// accounts development server (REST gateway + /auth/v1 + /storage/v1 + /api) behind the front server, which
// serves the built site on the same origin.
import { type ChildProcess, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import type { Server } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Database } from './cluster';
import { startFrontServer } from './front-server';
import { freePort } from './ports';

export function buildDir(): string {
  return process.env.CREMA_BUILD_DIR ?? join(new URL('../../..', import.meta.url).pathname, 'build');
}

function waitForListening(child: ChildProcess, output: () => string): Promise<void> {
  return new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`the accounts service did not start:\n${output()}`)), 20_000);
    child.stderr?.on('data', () => {
      if (/listening on http/.test(output())) {
        clearTimeout(timer);
        done();
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`the accounts service exited with ${code}:\n${output()}`));
    });
  });
}

export interface Service {
  url: string;
  log(): string;
  stop(): Promise<void>;
}

export async function startService(options: { db: Database; secretFile: string; site: string; port: number }): Promise<Service> {
  const servicePort = await freePort();
  const url = `http://127.0.0.1:${options.port}`;
  const storage = mkdtempSync(join(tmpdir(), 'crema-browser-storage-'));
  const binary = join(buildDir(), 'bin/crema-cloud-accounts-dev');
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build the target crema-cloud-accounts-dev (src/cloud/accounts)`);
  const child = spawn(binary, [
    '--db', `host=${options.db.dir} port=${options.db.port} dbname=${options.db.name} user=authenticator`,
    '--jwt-secret-file', options.secretFile,
    '--port', String(servicePort),
    '--web-url', url,
    '--trusted-origin', url,
    '--storage-root', storage,
    // Every test signs up and in from the same address.
    '--limit-signins', '10000', '--limit-signups', '10000', '--limit-api', '10000', '--limit-mails', '10000',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr!.setEncoding('utf8');
  child.stderr!.on('data', (chunk: string) => {
    stderr += chunk;
  });
  await waitForListening(child, () => stderr);
  let front: Server;
  try {
    front = await startFrontServer(options.site, options.port, servicePort);
  } catch (error) {
    child.kill('SIGTERM');
    throw error;
  }
  return {
    url,
    log: () => stderr,
    async stop() {
      await new Promise((done) => front.close(done));
      if (child.exitCode === null) {
        const exited = new Promise((done) => child.once('exit', done));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(storage, { recursive: true, force: true });
    },
  };
}
