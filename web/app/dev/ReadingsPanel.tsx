// The bench's view of the link: connection and polling state, the last reading and the last error.
import { useT } from '../../frame/i18n';
import type { BenchState } from '../../roaster/roaster-bench';

const VALUES = ['bt', 'et', 'btRor', 'etRor'] as const;

function connectionKey(state: BenchState): string {
  if (state.connected) return 'devRoaster.state.connected';
  return state.reconnectPending ? 'devRoaster.state.reconnecting' : 'devRoaster.state.disconnected';
}

export function ReadingsPanel({ state }: { state: BenchState }) {
  const t = useT();
  const last = state.last;
  return (
    <section className="card" aria-labelledby="bench-readings">
      <p role="status">
        <span data-testid="bench-connection">{t(connectionKey(state))}</span>
        {' · '}
        <span data-testid="bench-polling">{t(state.polling ? 'devRoaster.polling.on' : 'devRoaster.polling.off')}</span>
      </p>
      {state.error && (
        <p className="form-error" role="alert" data-testid="bench-error">
          {t(`devRoaster.errors.${state.error.kind}`, { detail: state.error.detail ?? '' })}
        </p>
      )}
      <h2 id="bench-readings">{t('devRoaster.readings.title')}</h2>
      {last ? (
        <dl className="bench-values">
          {VALUES.map((key) => (
            <div key={key}>
              <dt>{t(`devRoaster.readings.${key}`)}</dt>
              <dd data-testid={`bench-${key}`}>{last[key].toFixed(1)}</dd>
            </div>
          ))}
          <div>
            <dt>{t('devRoaster.readings.cycle')}</dt>
            <dd data-testid="bench-cycle">{last.cycleMs}</dd>
          </div>
        </dl>
      ) : (
        <p className="muted">{t('devRoaster.readings.none')}</p>
      )}
      <p className="muted" data-testid="bench-count">
        {t('devRoaster.readings.count', { count: state.readingCount })}
      </p>
    </section>
  );
}
