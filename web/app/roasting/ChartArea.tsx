// The chart part of the chart card: chart settings (loaded, auto-extended, edited in the panel), the curve
// legend, the main chart and the secondary chart, fed from the roast's session, events and cremaDelta.
import { useEffect, useMemo, useState } from 'react';
import { useT } from '../../frame/i18n';
import { useRoastSession } from '../../roasting/session/use-roast-session';
import { useRoastEvents } from '../../roasting/events/use-roast-events';
import { useCremaDelta } from '../../roasting/crema-delta/use-crema-delta';
import { CurveLegend, GraphSettingsPanel, LiveChart, SecondaryChart, useGraphSettings, type CurveKey } from '../../roasting/chart';
import { controlRanges } from '../../roasting/live/controls';
import { bandCaption } from '../../roasting/crema-delta/band-caption';
import type { ChartSlotProps } from './live-slots';

export function ChartArea(props: ChartSlotProps) {
  const t = useT();
  const { live, cloud, airflow, secondaryChart, settingsOpen, onContextMenu, onEventClick, onSettings, onSecondaryChart, notices, overlay } = props;
  const state = useRoastSession(live.session);
  const marks = useRoastEvents(live.events);
  const crema = useCremaDelta(live.crema);
  const machine = live.getSnapshot().machine;
  const graph = useGraphSettings(cloud);
  const [hidden, setHidden] = useState<ReadonlySet<CurveKey>>(() => new Set());
  const [hoverControl, setHoverControl] = useState<'power' | 'drumSpeed' | null>(null);
  // The session does not announce this switch; the panel keeps its own copy.
  const [autoSave, setAutoSave] = useState(() => live.session.isAutoSaveEnabled());
  const ranges = useMemo(() => controlRanges(machine, 'accept'), [machine]);
  const airUnit = ranges.airflow.unit;
  const drumUnit = ranges.drumSpeed.unit;

  const { extend, reload } = graph;
  // Back at idle the next roast starts from the kept axes, not the ones the last roast widened.
  useEffect(() => live.session.addListener({ onCommand: (command) => command === 'reset' && reload() }), [live, reload]);
  const watching = state.roasting || state.monitoring || state.connected;
  useEffect(() => {
    if (watching) extend(state);
  }, [state, watching, extend]);

  const { rorInterval, updateInterval } = graph.settings;
  useEffect(() => live.session.setSettings({ rorInterval, updateInterval }), [live, rorInterval, updateInterval]);

  const toggle = (key: CurveKey) =>
    setHidden((was) => {
      const next = new Set(was);
      if (!next.delete(key)) next.add(key);
      return next;
    });

  const { settings } = graph;
  const caption = bandCaption(crema.profile, { charged: state.charged, recording: state.roasting });
  useEffect(() => onSettings?.(settings), [settings, onSettings]);
  return (
    <>
      {settingsOpen && (
        <GraphSettingsPanel
          settings={settings}
          onEdit={graph.edit}
          onSave={graph.save}
          engine={state.settings}
          onEngineChange={(change) => live.session.setSettings(change)}
          autoSaveEnabled={autoSave}
          onAutoSaveEnabled={(enabled) => {
            live.session.setAutoSaveEnabled(enabled);
            setAutoSave(enabled);
          }}
        />
      )}
      {notices}
      <CurveLegend
        settings={settings}
        hidden={hidden}
        onToggle={toggle}
        curve={state.curve}
        power={state.gas}
        airflow={state.airflow}
        drumSpeed={state.drumSpeed}
        airUnit={airUnit}
        drumUnit={drumUnit}
        onHoverControl={setHoverControl}
      />
      <div className="chart-card__chart">
        <LiveChart
          view={state}
          settings={settings}
          events={marks.events}
          phase={marks.phase}
          cremaDelta={crema}
          references={props.references}
          hidden={hidden}
          hoverControl={hoverControl}
          controlRanges={{ gas: ranges.gas, airflow: ranges.airflow, drum: ranges.drumSpeed }}
          airflowTimeline={airflow}
          airUnit={airUnit}
          drumUnit={drumUnit}
          connected={state.connected}
          onEventClick={onEventClick}
          onContextMenu={(request) => onContextMenu({ ...request, axis: { minTime: settings.minTime, maxTime: settings.maxTime } })}
        />
        {overlay}
      </div>
      {caption && (
        <p className="muted chart-card__caption" data-box="band-caption">
          {caption.key === 'cremaDelta.bandLearning' ? t(caption.key, caption.values) : t(`roastingLog.${caption.key}`, caption.values)}
        </p>
      )}
      {onSecondaryChart && (
        <label className="chart-card__toggle">
          <input type="checkbox" checked={secondaryChart} onChange={(e) => onSecondaryChart(e.target.checked)} />{' '}
          {t('roastingLog.info.secondaryGraph')}
        </label>
      )}
      {secondaryChart && <SecondaryChart curve={state.curve} settings={settings} airUnit={airUnit} drumUnit={drumUnit} />}
    </>
  );
}
