// @ts-check
// Benchmark: invoke round trip in the real window as a ratio to a fetch of a constant from the same scheme, both
// measured in one page in alternating batches. The page clock ticks in whole milliseconds, so each sample is the
// mean of a batch of sequential calls.
import { invoke, openWindow } from '../../tests/desktop/lib/desktop.mjs';
import { startDisplay } from '../../tests/desktop/lib/display.mjs';
import { figure, percentile } from '../lib/stats.mjs';

const BATCH = 25;
const SAMPLES = 240;

const MEASURE = `
  const [batch, samples] = args;
  const host = window.__DESKTOP_HOST__;
  const callInvoke = () => host.invoke('is_connected', {});
  const callFetch = async () => { await (await fetch('/robots.txt')).text(); };
  const timeBatch = async (call) => {
    const start = performance.now();
    for (let i = 0; i < batch; i++) await call();
    return (performance.now() - start) / batch;
  };
  for (let i = 0; i < 8; i++) { await timeBatch(callInvoke); await timeBatch(callFetch); }
  const invokeMs = [], fetchMs = [];
  for (let i = 0; i < samples; i++) {
    invokeMs.push(await timeBatch(callInvoke));
    fetchMs.push(await timeBatch(callFetch));
  }
  return { invokeMs, fetchMs };`;

async function main() {
  const display = await startDisplay();
  let win;
  try {
    win = await openWindow({ display: display.display });
    const probe = await invoke(win.session, 'is_connected');
    if (!probe.ok) throw new Error(`is_connected rejected: ${probe.error}`);
    await win.session.setScriptTimeout(600_000);
    const { invokeMs, fetchMs } = await win.session.run(MEASURE, [BATCH, SAMPLES]);
    const [i50, i99, f50, f99] = [
      percentile(invokeMs, 0.5),
      percentile(invokeMs, 0.99),
      percentile(fetchMs, 0.5),
      percentile(fetchMs, 0.99),
    ];
    figure('invoke_roundtrip', i99 / f99, 'x', '<=', '2.0');
    console.log(
      `# invoke_roundtrip: p50 ratio ${(i50 / f50).toFixed(3)}; invoke p50 ${i50.toFixed(3)} ms p99 ${i99.toFixed(3)} ms;` +
        ` fetch p50 ${f50.toFixed(3)} ms p99 ${f99.toFixed(3)} ms; ${SAMPLES} samples of ${BATCH} calls each`,
    );
  } finally {
    await win?.close();
    await display.stop();
  }
}

await main();
