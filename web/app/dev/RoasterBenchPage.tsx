// Developer page /dev/roaster: a plain connection bench for a roaster on a serial line, over the page
// session's own SimpleSerial and poller, as the product screens use them.
import { useCallback, useEffect, useState } from 'react';
import { useT } from '../../frame/i18n';
import type { BenchConnectRequest, RoasterBench } from '../../roaster/roaster-bench';
import { ConnectionForm } from './ConnectionForm';
import { ReadingsPanel } from './ReadingsPanel';
import { useBenchState, useRoasterBench } from './use-roaster-bench';
import './roaster-bench.css';

export function RoasterBenchPage() {
  const t = useT();
  const bench = useRoasterBench();
  return (
    <main className="page">
      <h1>{t('devRoaster.title')}</h1>
      <p className="muted">{t('devRoaster.lead')}</p>
      {bench && <BenchControls bench={bench} />}
    </main>
  );
}

function BenchControls({ bench }: { bench: RoasterBench }) {
  const t = useT();
  const state = useBenchState(bench);
  const [ports, setPorts] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);

  const refreshPorts = useCallback(() => void bench.ports().then(setPorts), [bench]);
  useEffect(refreshPorts, [refreshPorts]);

  const connect = async (request: BenchConnectRequest) => {
    setBusy(true);
    try {
      await bench.connect(request);
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <section className="card">
        <ConnectionForm ports={ports} busy={busy} onRefreshPorts={refreshPorts} onConnect={(r) => void connect(r)} />
        <div className="button-row">
          <button type="button" className="button button--secondary" onClick={() => void bench.disconnect()}>
            {t('devRoaster.disconnect')}
          </button>
          <button type="button" className="button button--secondary" disabled={!state.connected} onClick={bench.start}>
            {t('devRoaster.startPolling')}
          </button>
          <button type="button" className="button button--secondary" disabled={!state.polling} onClick={bench.stop}>
            {t('devRoaster.stopPolling')}
          </button>
        </div>
      </section>
      <ReadingsPanel state={state} />
    </>
  );
}
