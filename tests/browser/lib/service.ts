// crema-cloud on loopback over a throwaway cluster: REST, accounts, storage, the web API and, given a site folder,
// the web edition on the same origin. Used by the browser suite and by the desktop sign-in test.
import { type ChildProcess, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Database } from './cluster';

export function buildDir(): string {
  return process.env.CREMA_BUILD_DIR ?? join(new URL('../../..', import.meta.url).pathname, 'build');
}

export interface ServiceOptions {
  db: Database;
  secretFile: string;
  // A loopback address; 127.0.0.1 by default.
  listen?: string;
  // 0 (the default) lets the service pick a free port and say which in its start-up line.
  port?: number;
  site?: string;
  corsOrigins?: string[];
}

export interface Service {
  url: string;
  log(): string;
  stop(): Promise<void>;
}

// Every test signs up and in from 127.0.0.1, far more often than one real visitor would.
const GENEROUS_LIMITS = ['--limit-signins', '--limit-signups', '--limit-mails', '--limit-api'].flatMap((flag) => [flag, '100000']);

function serviceArguments(options: ServiceOptions, storageRoot: string): string[] {
  return [
    '--db', `host=${options.db.dir} port=${options.db.port} dbname=${options.db.name} user=authenticator`,
    '--jwt-secret-file', options.secretFile,
    '--listen', options.listen ?? '127.0.0.1',
    '--port', String(options.port ?? 0),
    '--storage-root', storageRoot,
    ...(options.site ? ['--site', options.site] : []),
    ...(options.corsOrigins ?? []).flatMap((origin) => ['--cors-origin', origin]),
    ...GENEROUS_LIMITS,
  ];
}

// The request log goes to stderr too; only its tail is kept for failure messages.
function tailOf(stream: NodeJS.ReadableStream, maxChars = 20_000) {
  let text = '';
  stream.setEncoding('utf8');
  stream.on('data', (chunk: string) => {
    text = (text + chunk).slice(-maxChars);
  });
  return () => text;
}

function listeningUrl(child: ChildProcess, log: () => string): Promise<string> {
  return new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`crema-cloud did not start listening:\n${log()}`)), 20_000);
    const onData = () => {
      const match = /\[cloud\] listening on (http:\/\/\S+)/.exec(log());
      if (!match) return;
      clearTimeout(timer);
      child.stderr!.off('data', onData);
      done(match[1]);
    };
    child.stderr!.on('data', onData);
    child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`crema-cloud exited with ${code}:\n${log()}`));
    });
    child.once('error', (error) => {
      clearTimeout(timer);
      fail(error);
    });
  });
}

async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((done) => child.once('exit', done));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 5_000);
  await exited;
  clearTimeout(timer);
}

export async function startService(options: ServiceOptions): Promise<Service> {
  const binary = join(buildDir(), 'bin/crema-cloud');
  if (!existsSync(binary)) throw new Error(`${binary} is missing: build crema-cloud (src/cloud) into CREMA_BUILD_DIR`);
  const storage = mkdtempSync(join(tmpdir(), 'crema-cloud-storage-'));
  const child = spawn(binary, serviceArguments(options, storage), { stdio: ['ignore', 'ignore', 'pipe'] });
  const log = tailOf(child.stderr!);
  const stop = async () => {
    await stopChild(child);
    rmSync(storage, { recursive: true, force: true });
  };
  try {
    const url = await listeningUrl(child, log);
    return { url, log, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
