// The roast's commands: Prepare and Start before a roast, then the next-step line, the step buttons, End,
// Abort and Save, and the paused notice.
import { useT } from '../../frame/i18n';
import { EVENT_LABELS } from '../../roasting/events/event-labels';
import { formatRoastTime } from '../../roasting/events/phase-metrics';
import type { RoastEventsSnapshot } from '../../roasting/events/roast-events';
import type { LiveRoast } from '../../roasting/live/live-roast';
import { nextStep } from '../../roasting/live/next-step';
import type { RoastSessionState } from '../../roasting/session/roast-session';

const STEP_BUTTONS = [
  { label: EVENT_LABELS.CHARGE, key: 'charge' },
  { label: EVENT_LABELS.DRY_END, key: 'dryEnd' },
  { label: EVENT_LABELS.FIRST_CRACK, key: 'firstCrack' },
  { label: EVENT_LABELS.SECOND_CRACK, key: 'secondCrack' },
  { label: EVENT_LABELS.DROP, key: 'drop' },
] as const;

export function IdleCommands({ state, live }: { state: RoastSessionState; live: LiveRoast }) {
  const t = useT();
  const blocked = !state.connected;
  return (
    <div className="command-bar command-bar--idle">
      <button type="button" className="button button--secondary" disabled={blocked} onClick={() => live.session.prepare()}>
        {t('roastingLog.controls.prepare')}
      </button>
      <button type="button" className="button" disabled={blocked} onClick={() => live.session.start()}>
        {t('roastingLog.controls.start')}
      </button>
      {blocked && <span className="muted">{t('roastingLog.controls.connectRoasterFirst')}</span>}
    </div>
  );
}

export function CommandBar({
  state,
  marks,
  live,
  onEnd,
  onAbort,
  onSave,
}: {
  state: RoastSessionState;
  marks: RoastEventsSnapshot;
  live: LiveRoast;
  onEnd: () => void;
  onAbort: () => void;
  onSave: () => void;
}) {
  const t = useT();
  const step = nextStep(marks.events, state.elapsedSeconds);
  const timeOf = (label: string) => marks.events.find((e) => e.label === label)?.time ?? null;
  const stepName = (key: string) => t(`roastingLog.steps.${key}`);
  const press = (label: string) => {
    if (label === EVENT_LABELS.CHARGE) live.session.charge();
    else if (label === EVENT_LABELS.DROP) live.dropButton();
    else live.events.mark(label);
  };
  const nameOf = (label: string) => stepName(STEP_BUTTONS.find((b) => b.label === label)?.key ?? 'charge');
  return (
    <div className="command-bar">
      <div className="command-bar__next" data-testid="next-step">
        {step.next ? (
          <>
            {t('roastingLog.controls.next')} ▸ <strong>{nameOf(step.next)}</strong>
          </>
        ) : (
          t('roastingLog.controls.allDone')
        )}
        {step.sinceFirstCrack !== null && (
          <span className="command-bar__since">
            {' · '}
            {t('roastingLog.controls.afterFc')} {formatRoastTime(step.sinceFirstCrack)}
          </span>
        )}
        {step.dropDone && <span className="command-bar__since"> · {t('roastingLog.controls.end')}</span>}
      </div>
      <div className="command-bar__steps">
        {STEP_BUTTONS.map(({ label, key }) => {
          const done = timeOf(label);
          // After Drop the roast's events are over; only End (or Resume) moves it on.
          const disabled = label === EVENT_LABELS.CHARGE ? state.charged : !state.charged || step.dropDone;
          const classes = ['step-button', done !== null && 'step-button--done', step.next === label && 'step-button--next'];
          return (
            <button
              type="button"
              key={label}
              className={classes.filter(Boolean).join(' ')}
              disabled={disabled}
              data-step={key}
              onClick={() => press(label)}
            >
              {done !== null && '✓ '}
              {stepName(key)}
              {done !== null && <small> {formatRoastTime(done)}</small>}
            </button>
          );
        })}
      </div>
      <div className="command-bar__actions">
        {state.paused && (
          <div className="notice command-bar__paused" role="status">
            {t('roastingLog.controls.paused')}
            <button type="button" className="button button--secondary" onClick={() => live.session.resume()}>
              {t('roastingLog.controls.resume')}
            </button>
          </div>
        )}
        <button
          type="button"
          className={step.dropDone ? 'button' : 'button button--secondary'}
          disabled={!state.charged || state.saving}
          onClick={onEnd}
        >
          {t('roastingLog.controls.end')}
        </button>
        <button type="button" className="button button--secondary" disabled={!state.charged || state.saving} onClick={onSave}>
          {t('roastingLog.controls.save')}
        </button>
        {/* Apart from the saving buttons: a slip of the hand should not throw the roast away. */}
        <button type="button" className="button button--danger-outline command-bar__abort" onClick={onAbort}>
          {state.charged ? t('roastingLog.controls.abort') : t('roastingLog.controls.cancelPrep')}
        </button>
      </div>
    </div>
  );
}
