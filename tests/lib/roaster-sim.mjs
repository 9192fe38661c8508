// @ts-check
// roaster-sim as a child process, on a pty (`rtu`) or on a loopback TCP port (`tcp`, `s7`, `kaleido`), and the
// commands it reads on stdin: `command` sends one line and resolves with the lines printed for it, up to its `OK`
// (rejects on `ERR`).
import { simBinary } from './paths.mjs';
import { lineLog, mustBeExecutable, spawnGroup, stopGroup } from './processes.mjs';

/**
 * Starts the simulator and waits for the first line matching `ready`.
 * @param {string} binary @param {string[]} args @param {RegExp} ready @param {number} timeoutMs
 */
async function launch(binary, args, ready, timeoutMs) {
  mustBeExecutable(binary);
  const child = spawnGroup(binary, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  const stdout = lineLog(/** @type {NodeJS.ReadableStream} */ (child.stdout));
  const stderr = lineLog(/** @type {NodeJS.ReadableStream} */ (child.stderr));
  const stop = () => stopGroup(child);
  let first;
  try {
    first = await stdout.waitFor(ready, { timeoutMs });
  } catch (e) {
    await stop();
    throw new Error(`roaster-sim did not start: ${e}\n${stderr.text()}`);
  }
  let queue = Promise.resolve();
  /** @param {string} line @returns {Promise<string[]>} */
  const command = (line) => {
    const result = queue.then(async () => {
      const from = stdout.lines.length;
      /** @type {NodeJS.WritableStream} */ (child.stdin).write(`${line}\n`);
      const end = await stdout.waitFor(/^(OK|ERR)\b/, { from });
      const reply = stdout.lines.slice(from, stdout.lines.indexOf(end, from));
      if (end.startsWith('ERR')) throw new Error(`roaster-sim: ${line} → ${end}`);
      return reply;
    });
    queue = result.then(() => undefined, () => undefined);
    return result;
  };
  return { child, first, command, stdout, stderr, stop };
}

/**
 * roaster-sim serving Modbus RTU on a pty; `pty` is the path a serial port opens.
 * @param {string[]} [args]
 */
export async function startRoasterSim(args = []) {
  const { first, ...sim } = await launch(simBinary(), ['rtu', ...args], /^PTY /, 10000);
  return { ...sim, pty: first.slice(4).trim() };
}

/**
 * roaster-sim with a TCP transport (its first argument); null when this build of it has no such transport.
 * @param {string[]} args
 */
export async function startSim(args) {
  const sim = await launch(simBinary(), args, /^(LISTEN |Usage|usage|ERR)/i, 5000).catch(() => null);
  const match = sim && /^LISTEN \S+:(\d+)$/.exec(sim.first);
  if (!sim || !match) {
    await sim?.stop();
    return null;
  }
  return { child: sim.child, port: Number(match[1]), command: sim.command, stop: sim.stop };
}
