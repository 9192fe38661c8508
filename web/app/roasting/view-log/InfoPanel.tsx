// The info tab: roast date, bean and weights, roaster, First Crack, development ratio, the phase bar, weight loss,
// cupping scores and notes, in this order. Figures a log lacks are left out rather than shown empty.
import { useState, type ReactNode } from 'react';
import { useT } from '../../../frame/i18n';
import { intlLocale } from '../../../frame/intl';
import { useWeightUnit } from '../../../frame/weight-unit';
import { formatRoastTime } from '../../../roasting/events/phase-metrics';
import { developmentRatio, phaseBreakdown, weightLossPercent, type PhaseBar } from '../../../roast-log/viewer/log-figures';
import { roasterName } from '../../../roast-log/viewer/roaster-name';
import type { CuppingScore, ViewedLog } from '../../../roast-log/viewer/viewed-log';
import { logWeights, percentText } from './log-numbers';

function Row({ label, children, testId }: { label: string; children: ReactNode; testId: string }) {
  return (
    <>
      <dt>{label}</dt>
      <dd data-testid={testId}>{children}</dd>
    </>
  );
}

const SEGMENT_KEYS = {
  drying: 'roasting.viewLog.info.drying',
  maillard: 'roasting.viewLog.info.maillard',
  'drying-maillard': 'roasting.viewLog.info.dryingMaillard',
  development: 'roasting.viewLog.info.development',
} as const;

function PhaseBarView({ bar }: { bar: PhaseBar }) {
  const t = useT();
  const time = (seconds: number | null) => (seconds === null ? '—' : formatRoastTime(seconds));
  return (
    <div className="viewlog-phases">
      <div className="viewlog-phases__bar" aria-hidden="true">
        {bar.segments.map((segment) => (
          <span
            key={segment.name}
            className={`viewlog-phases__segment viewlog-phases__segment--${segment.name}`}
            style={{ width: `${(segment.share * 100).toFixed(2)}%` }}
            title={`${t(SEGMENT_KEYS[segment.name])} ${formatRoastTime(segment.seconds)}`}
          />
        ))}
      </div>
      <ul className="viewlog-phases__labels">
        <li data-phase="drying">{t('roasting.viewLog.info.drying')} {time(bar.drying)}</li>
        <li data-phase="maillard">{t('roasting.viewLog.info.maillard')} {time(bar.maillard)}</li>
        <li data-phase="development">{t('roasting.viewLog.info.development')} {time(bar.development)}</li>
      </ul>
    </div>
  );
}

export function InfoPanel({ log, cuppings, eventsTab }: {
  log: ViewedLog;
  cuppings: CuppingScore[] | null;
  // The editor's events tab beside the info tab.
  eventsTab?: { count: number; content: ReactNode };
}) {
  const t = useT();
  const [tab, setTab] = useState<'info' | 'events'>('info');
  const { fmt } = useWeightUnit();
  const locale = intlLocale();
  const { chargeG, dropG } = logWeights(log);
  const dtr = log.firstCrackTime === null ? null : developmentRatio(log.elapsedTime, log.firstCrackTime);
  const phases = phaseBreakdown(log.events, log.firstCrackTime, log.elapsedTime);
  const loss = weightLossPercent(chargeG, dropG);
  const roastDate = new Date(log.createdAt);
  // A date-only text is a local calendar day, not midnight UTC.
  const date = (iso: string) => new Date(/^\d{4}-\d{2}-\d{2}$/.test(iso) ? `${iso}T00:00:00` : iso).toLocaleDateString(locale);

  return (
    <section className="card viewlog-info" aria-labelledby={`viewlog-${tab}-tab`}>
      <div className="viewlog-tabs" role="tablist">
        <button
          type="button"
          role="tab"
          id="viewlog-info-tab"
          aria-selected={tab === 'info'}
          className={`viewlog-tabs__tab${tab === 'info' ? ' viewlog-tabs__tab--active' : ''}`}
          onClick={() => setTab('info')}
        >
          {t('roasting.viewLog.info.tab')}
        </button>
        {eventsTab && (
          <button
            type="button"
            role="tab"
            id="viewlog-events-tab"
            aria-selected={tab === 'events'}
            className={`viewlog-tabs__tab${tab === 'events' ? ' viewlog-tabs__tab--active' : ''}`}
            onClick={() => setTab('events')}
          >
            {t('roasting.viewLog.events.tab', { count: eventsTab.count })}
          </button>
        )}
      </div>
      {tab === 'events' && eventsTab ? (
        <div role="tabpanel" aria-labelledby="viewlog-events-tab">{eventsTab.content}</div>
      ) : (
        <div role="tabpanel" aria-labelledby="viewlog-info-tab">
          <h2>{t('roasting.viewLog.info.title')}</h2>
          <dl className="facts viewlog-facts">
            <Row testId="info-roast-date" label={t('roasting.viewLog.info.roastDate')}>
              {Number.isNaN(roastDate.getTime()) ? '-' : roastDate.toLocaleString(locale)}
            </Row>
            <Row testId="info-bean" label={t('roasting.fields.beanName')}>{log.beanName || '-'}</Row>
            <Row testId="info-weights" label={`${t('roasting.fields.inputAmount')} / ${t('roasting.fields.outputAmount')}`}>
              {fmt(chargeG)} / {fmt(dropG)}
            </Row>
            <Row testId="info-roaster" label={t('roasting.viewLog.info.roaster')}>{roasterName(log.machineConfig, log.machine)}</Row>
            {log.firstCrackTime !== null && (
              <Row testId="info-first-crack" label={t('roasting.viewLog.info.firstCrack')}>{formatRoastTime(log.firstCrackTime)}</Row>
            )}
            {dtr !== null && <Row testId="info-dtr" label={t('roasting.viewLog.info.dtr')}>{percentText(dtr)}</Row>}
            {phases && (
              <Row testId="info-phases" label={t('roasting.viewLog.info.phases')}>
                <PhaseBarView bar={phases} />
              </Row>
            )}
            {loss !== null && <Row testId="info-weight-loss" label={t('roasting.viewLog.info.weightLossLabel')}>{percentText(loss)}</Row>}
            {/* The community comparison and the reproducibility score against the target profile come here. */}
            {cuppings !== null && (
              <Row testId="info-cupping" label={t('roasting.viewLog.info.cuppingScores')}>
                {cuppings.length === 0 ? (
                  <span className="muted">{t('roasting.viewLog.info.noCupping')}</span>
                ) : (
                  <ul className="viewlog-cuppings">
                    {cuppings.map((cupping) => (
                      <li key={cupping.id}>
                        <span className="muted">{date(cupping.cuppingDate)}</span> <strong>{cupping.totalScore.toFixed(1)}</strong>
                      </li>
                    ))}
                  </ul>
                )}
              </Row>
            )}
            <Row testId="info-notes" label={t('roasting.viewLog.info.notes')}>
              {log.notes ? <span className="viewlog-notes">{log.notes}</span> : '-'}
            </Row>
          </dl>
        </div>
      )}
    </section>
  );
}
