// The live roasting screen's layout over one LiveRoast: header, live figures, chart card, command bar and side
// panel, with the dialogs and keyboard handling of a running roast. The wiring to the page comes in as `screen`.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { trackFunnelEvent } from '../../frame/analytics';
import { LocaleLink, useLocaleNavigate, useT } from '../../frame/i18n';
import { useToast } from '../../frame/toasts';
import { readLocal, writeLocal } from '../../frame/storage';
import { useWeightUnit } from '../../frame/weight-unit';
import { rememberActiveMachine } from '../../machines/active-machine';
import type { MachineRow } from '../../machines/machine-record';
import { useCremaDelta } from '../../roasting/crema-delta/use-crema-delta';
import { useRoastEvents } from '../../roasting/events/use-roast-events';
import { chartMenuOpens, chartMenuTime } from '../../roasting/live/chart-menu';
import { controlRanges } from '../../roasting/live/controls';
import type { LiveRoast } from '../../roasting/live/live-roast';
import { useRoastSession } from '../../roasting/session/use-roast-session';
import { cloudGraphSettings } from '../../roasting/chart/use-graph-settings';
import { BatchTab, EventsTab, useBatchLists } from '../../roasting/batch-details';
import { QuickAddDialog } from '../../machines/dialogs/QuickAddDialog';
import { ChartCard, QueueNotices } from './ChartCard';
import { ChartMenu } from './ChartMenu';
import { CommandBar, IdleCommands } from './CommandBar';
import { ConfirmDialog } from './ConfirmDialog';
import { DeviceTab } from './DeviceTab';
import { EndDialog } from './EndDialog';
import { LiveHeader } from './LiveHeader';
import type { ChartContextMenuRequest, LiveSlots } from './live-slots';
import { PhaseStrip } from './PhaseStrip';
import { RecoveryBanner } from './RecoveryBanner';
import { RoasterConnectionDialog } from './RoasterConnectionDialog';
import { ShortcutOverlay, useShortcuts } from './ShortcutOverlay';
import { SidePanel, type SideTab } from './SidePanel';
import { StatsStrip, type TrendColors } from './StatsStrip';
import { DEFAULT_GRAPH_SETTINGS } from '../../roasting/chart/graph-settings';
import { useLinkSnapshot, usePageVisibility, type LiveScreenWiring } from './use-live-screen';
import { useOfflineQueue } from './use-offline-queue';
import { useCremaProfile } from './use-crema-profile';
import { useRoastSave } from './use-roast-save';
import { applyTemplate, type RoastTemplate } from '../../roasting/templates/roast-templates';
import { CLEARED_CONTROLS, templateControls } from '../../roasting/live/template-controls';
import { PlanEditorDialog } from './plan/PlanEditorDialog';
import { PlanBanner, PlanFinishedDialog } from './PlanBanner';
import { RefComparison } from './RefComparison';
import { ReferenceDialog } from './ReferenceDialog';
import { TemplateModal } from './TemplateModal';
import { useLivePlan } from './use-live-plan';
import { useReferences, type AlertSettings } from './use-references';
import './live-tools.css';
import './new-log.css';
import './roast-list.css';

export const COMPACT_STATS_KEY = 'newLogCompactStats';
const DEFAULT_AXIS = { minTime: -60, maxTime: 900 };

function useCompactStats(): [boolean, () => void] {
  const [compact, setCompact] = useState(() => readLocal(COMPACT_STATS_KEY) !== '0');
  const toggle = useCallback(() => {
    setCompact((was) => {
      writeLocal(COMPACT_STATS_KEY, was ? '0' : '1');
      return !was;
    });
  }, []);
  return [compact, toggle];
}

export function LiveScreen({ screen, live, slots, userId }: { screen: LiveScreenWiring; live: LiveRoast; slots: LiveSlots; userId: string }) {
  const t = useT();
  const { unit } = useWeightUnit();
  const state = useRoastSession(live.session);
  const marks = useRoastEvents(live.events);
  const crema = useCremaDelta(live.crema);
  const link = useLinkSnapshot(live)!;
  const [compact, toggleCompact] = useCompactStats();
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [tab, setTab] = useState<SideTab>('device');
  const [editIndex, setEditIndex] = useState<number | null>(null);
  const [confirmAbort, setConfirmAbort] = useState(false);
  const [menu, setMenu] = useState<(ChartContextMenuRequest & { axis: { minTime: number; maxTime: number } }) | null>(null);
  const [connectionDialog, setConnectionDialog] = useState(false);
  const [quickAdd, setQuickAdd] = useState(false);
  const [secondaryChart, setSecondaryChart] = useState(false);
  const [savedRoast, setSavedRoast] = useState<{ id: string; name: string } | null>(null);
  // The chart's settings the rest of the screen reads: trend colours and the reference alerts.
  const [trendColors, setTrendColors] = useState<TrendColors & AlertSettings>(DEFAULT_GRAPH_SETTINGS);
  const [isAdmin, setIsAdmin] = useState(false);
  const [toolDialog, setToolDialog] = useState<'reference' | 'template' | 'planEditor' | null>(null);
  const [appliedTemplate, setAppliedTemplate] = useState<string | null>(null);
  const navigate = useLocaleNavigate();
  usePageVisibility(live);
  const graphCloud = useMemo(() => cloudGraphSettings(screen.client, userId), [screen.client, userId]);

  useEffect(() => {
    void screen.client
      .from('profiles')
      .select('is_admin')
      .eq('id', userId)
      .maybeSingle()
      .then(({ data }) => setIsAdmin(data?.is_admin === true));
  }, [screen.client, userId]);

  const toast = useToast();
  // The report's text is the user's notice, from the button and from the automatic runs alike.
  const sync = useCallback(async () => {
    const report = await screen.roastLog.offlineSync.sync();
    if (report.kind === 'skipped') return;
    const ok = report.kind === 'done' ? report.ok : report.kind === 'noData';
    if (ok) toast.showSuccess(report.text);
    else toast.showError(report.text);
  }, [screen.roastLog, toast]);
  const queue = useOfflineQueue(live, sync);

  const running = state.roasting || state.monitoring;
  const overlay = useShortcuts(running, (command) => live.shortcut(command));

  const lists = useBatchLists(screen.batchSource, screen.batchForm.selectedCoffeeId);
  useCremaProfile(live, screen.batchForm, link.machine, unit, userId, state.roasting);
  const references = useReferences({
    client: screen.client,
    userId,
    live,
    state,
    coffeeId: screen.batchForm.useCustomBean ? null : screen.batchForm.selectedCoffeeId,
    alerts: trendColors,
  });
  const plan = useLivePlan({ client: screen.client, userId, form: screen.batchForm, setForm: screen.setBatchForm, lists, unit });

  const chooseTemplate = async (template: RoastTemplate) => {
    let applied;
    try {
      applied = await applyTemplate(screen.client, template.id);
    } catch (error) {
      console.warn('[live] template read failed:', error);
      applied = null;
    }
    if (!applied) {
      toast.showError(t('roastingLog.toast.templateNotFound', { id: template.id }));
      return;
    }
    const shown = templateControls(applied);
    live.session.showControlValues(shown.displayed);
    if (shown.secondaryChart) setSecondaryChart(true);
    setAppliedTemplate(applied.templateName);
    setToolDialog(null);
    toast.showSuccess(t('roastingLog.toast.templateApplied', { name: applied.templateName }));
  };

  const clearTemplate = () => {
    live.session.showControlValues(CLEARED_CONTROLS);
    setAppliedTemplate(null);
    toast.showInfo(t('roastingLog.toast.templateCleared'));
  };

  const save = useRoastSave({
    live,
    roastLog: screen.roastLog,
    client: screen.client,
    userId,
    form: screen.batchForm,
    setForm: screen.setBatchForm,
    lists,
    unit,
    onSaved: (outcome) => {
      queue.refresh();
      // The lists show what the save changed: a bean it registered, the stock it moved.
      lists.reload();
      if (outcome.kind === 'saved' && outcome.logId) setSavedRoast({ id: outcome.logId, name: outcome.payload.log_name });
      void plan.afterSave(outcome.kind === 'saved' ? (outcome.logId ?? null) : null);
    },
  });

  const selectMachine = async (row: MachineRow | null) => {
    await screen.selectMachine(row);
    if (row && live.getSnapshot().machine?.id === row.id) rememberActiveMachine(row.id);
  };

  const openMenu = (request: ChartContextMenuRequest) => {
    if (!chartMenuOpens(state)) return;
    const axis = request.axis ?? DEFAULT_AXIS;
    setMenu({ ...request, axis, time: chartMenuTime(request.time, axis, state.elapsedSeconds) });
  };

  // Saving from the command bar or the batch tab skips the End dialog.
  const saveNow = () => {
    if (!state.ending) live.session.end();
    void save(null);
  };

  const manualMode = () => {
    live.session.startManualEntry();
    void trackFunnelEvent('onboarding_path_shown', { path: 'manual' });
  };

  const savedAt = state.roasting && live.session.isAutoSaveEnabled() ? state.lastAutoSaveAt : null;
  const ranges = controlRanges(link.machine, 'display');

  return (
    <main className="page live-page">
      <LiveHeader
        live={running}
        savedAt={savedAt}
        compact={compact}
        onToggleCompact={toggleCompact}
        settingsOpen={settingsOpen}
        onToggleSettings={() => setSettingsOpen((open) => !open)}
        onReference={() => setToolDialog('reference')}
        timeScale={screen.timeScale}
      />
      {screen.recovery && <RecoveryBanner snapshot={screen.recovery} onRecover={() => void screen.recover()} onDismiss={screen.dismissRecovery} />}
      <StatsStrip state={state} crema={crema} ranges={ranges} onCremaConfig={(patch) => live.crema.setConfig(patch)} trendColors={trendColors} />
      {!compact && <PhaseStrip state={state} marks={marks} crema={crema} />}
      {references.comparison && references.first && (
        <RefComparison
          comparison={references.comparison}
          name={references.first.name || references.first.bean_name || t('roastingLog.overlay.logFallbackName')}
        />
      )}
      <div className="live-layout">
        <div className="live-layout__main">
          <ChartCard
            live={live}
            state={state}
            link={link}
            crema={crema}
            queue={<QueueNotices online={queue.online} pending={queue.pending} onSync={() => void queue.runSync()} />}
            chart={
              slots.chart
                ? (parts) =>
                    slots.chart!({
                      live,
                      cloud: graphCloud,
                      airflow: link.airflow,
                      secondaryChart,
                      references: references.chartReferences,
                      onSecondaryChart: setSecondaryChart,
                      onSettings: setTrendColors,
                      settingsOpen,
                      onContextMenu: openMenu,
                      onEventClick: (index) => {
                        setEditIndex(index);
                        setTab('events');
                      },
                      ...parts,
                    })
                : null
            }
            menu={
              menu && (
                <ChartMenu
                  live={live}
                  time={menu.time}
                  x={menu.x}
                  y={menu.y}
                  axis={menu.axis}
                  onControlChange={() => setSecondaryChart(true)}
                  onClose={() => setMenu(null)}
                />
              )
            }
            onManualMode={manualMode}
            onConnectionSettings={() => setConnectionDialog(true)}
          />
          {running ? (
            <CommandBar
              state={state}
              marks={marks}
              live={live}
              onEnd={() => live.session.end()}
              onAbort={() => setConfirmAbort(true)}
              onSave={saveNow}
            />
          ) : (
            !state.ending && (
              <>
                {savedRoast && (
                  <p className="notice saved-roast" role="status" data-box="saved-roast">
                    <strong>{savedRoast.name}</strong>
                    <LocaleLink to={`/roasting?log=${encodeURIComponent(savedRoast.id)}`}>{t('roastingLog.saveMessage.viewRoast')}</LocaleLink>
                  </p>
                )}
                <IdleCommands state={state} live={live} />
              </>
            )
          )}
        </div>
        <SidePanel tab={tab} onTab={setTab} eventCount={marks.events.length}>
          {tab === 'device' && (
            <DeviceTab
              live={live}
              link={link}
              state={state}
              machines={screen.machines.rows}
              onSelect={(row) => void selectMachine(row)}
              onAddRoaster={() => setQuickAdd(true)}
              tools={
                <>
                  <div className="device-tab__tools">
                    <button type="button" className="button button--secondary" onClick={() => setToolDialog('reference')}>
                      {t('roastingLog.graphRoaster.reference')}
                      {references.overlays.length > 0 && ` (${references.overlays.length})`}
                    </button>
                    <button type="button" className="button button--secondary" onClick={() => setToolDialog('template')}>
                      {t('roastingLog.graphRoaster.template')}
                    </button>
                    {appliedTemplate && (
                      <span className="muted" data-testid="applied-template">
                        {t('roastingLog.templateModal.applied', { name: appliedTemplate })}
                      </span>
                    )}
                  </div>
                  {plan.plan && <PlanBanner plan={plan.plan} current={plan.current} onEditNext={() => setToolDialog('planEditor')} />}
                </>
              }
            />
          )}
          {/* Kept mounted while hidden: the lot pick and the charge fill run in its effects. */}
          <div hidden={tab !== 'batch'}>
            <BatchTab
              form={screen.batchForm}
              onChange={screen.setBatchForm}
              lists={lists}
              machineId={link.machine?.id ?? null}
              machineName={link.machine?.name}
              events={marks.events}
              idle={!running}
              roastOpen={running || state.ending || state.charged}
              signedIn
              saving={state.saving}
              onSave={saveNow}
            />
          </div>
          {tab === 'events' && (
            <EventsTab
              events={marks.events}
              onEditTime={(index, text) => live.events.editEventTime(index, text)}
              onDelete={(index) => live.events.deleteEvent(index)}
              editingIndex={editIndex}
              onEditingChange={setEditIndex}
            />
          )}
        </SidePanel>
      </div>
      {overlay && <ShortcutOverlay />}
      {state.ending && (
        <EndDialog
          form={screen.batchForm}
          unit={unit}
          saving={state.saving}
          onSave={(charge) => void save(charge)}
          onDelete={() => live.session.discard()}
          onCancel={() => live.session.cancelEnd()}
          onFormChange={screen.setBatchForm}
        />
      )}
      {toolDialog === 'reference' && (
        <ReferenceDialog
          client={screen.client}
          userId={userId}
          unit={unit}
          overlays={references.overlays}
          onToggle={references.toggle}
          onClearAll={references.clearAll}
          onClose={() => setToolDialog(null)}
        />
      )}
      {toolDialog === 'template' && (
        <TemplateModal
          client={screen.client}
          userId={userId}
          appliedName={appliedTemplate}
          onChoose={(template) => void chooseTemplate(template)}
          onClear={clearTemplate}
          onClose={() => setToolDialog(null)}
        />
      )}
      {toolDialog === 'planEditor' && plan.plan && (
        <PlanEditorDialog
          mode="edit"
          userId={userId}
          plan={plan.plan}
          currentItemId={plan.current?.id ?? null}
          onClose={() => setToolDialog(null)}
          onSaved={() => {
            setToolDialog(null);
            void plan.reload();
          }}
        />
      )}
      {plan.finished && (
        <PlanFinishedDialog
          onStay={plan.closeFinished}
          onLeave={() => {
            plan.closeFinished();
            navigate('/roasting');
          }}
        />
      )}
      {confirmAbort && (
        <ConfirmDialog
          text={t(`roastingLog.${live.session.abortConfirmationKey()}`)}
          onConfirm={() => {
            live.session.abort();
            setConfirmAbort(false);
          }}
          onCancel={() => setConfirmAbort(false)}
        />
      )}
      {connectionDialog && (
        <RoasterConnectionDialog
          link={link}
          machines={screen.machines.rows}
          onSelect={(row) => void selectMachine(row)}
          onReconnect={() => void live.reconnect()}
          onClose={() => setConnectionDialog(false)}
        />
      )}
      <QuickAddDialog
        open={quickAdd}
        onClose={() => setQuickAdd(false)}
        userId={userId}
        isAdmin={isAdmin}
        machines={screen.machines.rows}
        onSaved={(row) => {
          screen.machineList.added(row);
          setQuickAdd(false);
          void selectMachine(row);
        }}
      />
    </main>
  );
}
