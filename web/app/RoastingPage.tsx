// The roasting dashboard (/roasting): the day's figures, first-run help, and the logs, green beans, roasted beans,
// roaster link and units tabs. Logs reload whenever the page becomes visible again.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useSearchParams } from 'react-router';
import { createClient } from '../frame/cloud';
import { useT } from '../frame/i18n';
import { OnboardingTour } from '../frame/OnboardingTour';
import { displayNickname } from '../frame/account-data';
import { useSignedIn } from '../frame/SignedInFrame';
import { useToast } from '../frame/toasts';
import { preselectedMachineId, toggleActiveMachine } from '../machines/active-machine';
import { MachineDialog } from '../machines/dialogs/MachineDialog';
import { useMachineDelete } from '../machines/dialogs/use-machine-delete';
import { applyPresetToForm, newMachineForm, type MachineForm } from '../machines/machine-form';
import type { MachineRow } from '../machines/machine-record';
import { getPresetConfig } from '../machines/presets';
import { useMachines } from '../machines/use-machines';
import { BeansTab } from './roasting/dashboard/BeansTab';
import { blendFromRow, coffeeFromRow, SILENT_BLEND_ERRORS, type BlendRow, type CoffeeRow } from './roasting/dashboard/coffee-records';
import { ConnectGuideCard, FirstRoastCard } from './roasting/dashboard/ConnectGuideCard';
import { DashboardWidgets } from './roasting/dashboard/DashboardWidgets';
import { JustSavedCard } from './roasting/dashboard/JustSavedCard';
import { loadDashboardLogs, monthFigures, type DashboardLog } from './roasting/dashboard/dashboard-logs';
import { LogsTab } from './roasting/dashboard/LogsTab';
import { MachinesTab } from './roasting/dashboard/MachinesTab';
import { RoastedTab } from './roasting/dashboard/RoastedTab';
import { StockDialog, type StockMovement, type StockTarget } from './roasting/dashboard/StockDialog';
import { UnitsTab } from './roasting/dashboard/UnitsTab';
import { readWidgetFigures, type WidgetFigures } from './roasting/dashboard/widget-figures';
import './roasting/dashboard/dashboard.css';

const TABS = ['logs', 'beans', 'roasted', 'machine', 'units'] as const;
type Tab = (typeof TABS)[number];
const TOUR_TARGET: Partial<Record<Tab, string>> = { logs: 'logs-tab', machine: 'roaster-tab' };

type MachineEditing = { row: MachineRow | null; initialForm?: MachineForm } | null;

// The first-roast card's machine: the simulation preset under its own name, ready to save.
function simulationForm(name: string): MachineForm {
  return { ...applyPresetToForm(getPresetConfig('simulation')!, newMachineForm()), name };
}

export function RoastingPage() {
  const t = useT();
  const { state, user } = useSignedIn();
  const client = useMemo(() => createClient(), []);
  const { showSuccess, showWarning } = useToast();
  const [params, setParams] = useSearchParams();
  const requested = params.get('tab') as Tab | null;
  const tab: Tab = requested && (TABS as readonly string[]).includes(requested) ? requested : 'logs';
  const savedId = params.get('log');

  const [logs, setLogs] = useState<DashboardLog[] | null>(null);
  const [logsFailed, setLogsFailed] = useState(false);
  const [coffees, setCoffees] = useState<CoffeeRow[]>([]);
  const [blends, setBlends] = useState<BlendRow[]>([]);
  const [figures, setFigures] = useState<WidgetFigures | null>(null);
  const [adjusting, setAdjusting] = useState<StockTarget | null>(null);
  const [movements, setMovements] = useState<StockMovement[]>([]);
  const [machineEditing, setMachineEditing] = useState<MachineEditing>(null);
  const [machineList, machines] = useMachines(client, user.id);
  const [activeMachine, setActiveMachine] = useState<string | null>(null);
  const deleteMachine = useMachineDelete(user.id);

  const reloadLogs = useCallback(async () => {
    try {
      setLogs(await loadDashboardLogs(client, user.id));
      setLogsFailed(false);
    } catch (error) {
      console.warn('[dashboard] 로그 읽기 실패:', error);
      setLogs((current) => current ?? []);
      setLogsFailed(true);
    }
  }, [client, user.id]);

  useEffect(() => {
    void reloadLogs();
    const onVisible = () => {
      if (document.visibilityState === 'visible') void reloadLogs();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => document.removeEventListener('visibilitychange', onVisible);
  }, [reloadLogs]);

  useEffect(() => {
    let live = true;
    void (async () => {
      const [coffeeRead, blendRead, widgetFigures] = await Promise.all([
        client.from('coffees').select('*').eq('user_id', user.id).order('created_at', { ascending: false }),
        client.from('blends').select('*').eq('user_id', user.id).order('created_at', { ascending: false }),
        readWidgetFigures(client, user.id, new Date()),
      ]);
      if (!live) return;
      if (coffeeRead.error) console.warn('[dashboard] 커피 읽기 실패:', coffeeRead.error.message);
      if (blendRead.error && !SILENT_BLEND_ERRORS.has(blendRead.error.code)) console.warn('[dashboard] 블렌드 읽기 실패:', blendRead.error.message);
      setCoffees(((coffeeRead.data as Record<string, unknown>[] | null) ?? []).map(coffeeFromRow));
      setBlends(((blendRead.data as Record<string, unknown>[] | null) ?? []).map(blendFromRow));
      setFigures(widgetFigures);
    })();
    return () => {
      live = false;
    };
  }, [client, user.id]);

  // The list reads empty before its first load starts: the first-run help waits for a finished read.
  const [machinesRead, setMachinesRead] = useState(false);
  const machinesLoading = useRef(false);
  useEffect(() => {
    if (machines.loading) machinesLoading.current = true;
    else if (machinesLoading.current) setMachinesRead(true);
  }, [machines.loading]);

  useEffect(() => {
    setActiveMachine(preselectedMachineId(machines.rows.map((row) => row.id)));
  }, [machines.rows]);

  const choose = (next: Tab) =>
    setParams((current) => {
      const copy = new URLSearchParams(current);
      copy.set('tab', next);
      return copy;
    }, { replace: true });

  const stockChanged = (target: StockTarget, movement: StockMovement, warning?: string) => {
    setAdjusting(null);
    setMovements((current) => [movement, ...current]);
    if (target.type === 'blend') setBlends((rows) => rows.map((row) => (row.id === target.id ? { ...row, stock: movement.newKg } : row)));
    else {
      const field = target.type === 'coffee-green' ? 'green_stock' : 'roasted_stock';
      setCoffees((rows) => rows.map((row) => (row.id === target.id ? { ...row, [field]: movement.newKg } : row)));
    }
    if (warning) showWarning(warning);
    else showSuccess(t('roasting.dashboard.beans.stockSaved'));
  };

  const month = useMemo(() => monthFigures(logs ?? [], new Date()), [logs]);
  const justSaved = savedId ? logs?.find((log) => log.id === savedId) : undefined;
  const noMachine = machinesRead && !machines.loading && machines.rows.length === 0;

  return (
    <main className="page dash-page" data-testid="dashboard">
      <h1>{t('roasting.dashboard.title')}</h1>
      <p className="muted" data-testid="signed-in-as">{t('roasting.signedInAs', { name: displayNickname(user) || user.email || '' })}</p>
      {state === 'offline' && <p className="notice" role="status">{t('roasting.offline')}</p>}
      {justSaved && <JustSavedCard log={justSaved} />}
      <DashboardWidgets figures={figures} />
      {noMachine && <ConnectGuideCard />}
      {noMachine && logs !== null && logs.length === 0 && <FirstRoastCard onStart={() => setMachineEditing({ row: null, initialForm: simulationForm(t('roasting.dashboard.guide.simulationName')) })} />}

      <div className="dash-tabs" role="tablist">
        {TABS.map((key) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={tab === key}
            className={`dash-tab${tab === key ? ' dash-tab--active' : ''}`}
            data-tour={TOUR_TARGET[key]}
            data-testid={`dash-tab-${key}`}
            onClick={() => choose(key)}
          >
            {t(`roasting.dashboard.tabs.${key}`)}
          </button>
        ))}
      </div>

      <div role="tabpanel" className="dash-panel">
        {tab === 'logs' && (
          <LogsTab
            client={client}
            userId={user.id}
            logs={logs ?? []}
            failed={logsFailed}
            onDeleted={(ids) => {
              const gone = new Set(ids);
              setLogs((current) => (current ?? []).filter((log) => !gone.has(log.id)));
            }}
          />
        )}
        {tab === 'beans' && (
          <BeansTab
            client={client}
            userId={user.id}
            coffees={coffees}
            blends={blends}
            monthProductionKg={month.productionKg}
            movements={movements}
            onCoffees={(change) => setCoffees(change)}
            onBlends={(change) => setBlends(change)}
            onAdjust={setAdjusting}
          />
        )}
        {tab === 'roasted' && <RoastedTab logs={logs ?? []} coffees={coffees} blends={blends} onAdjust={setAdjusting} />}
        {tab === 'machine' && (
          <MachinesTab
            machines={machines.rows}
            activeId={activeMachine}
            onToggle={(id) => setActiveMachine((current) => toggleActiveMachine(current, id))}
            onAdd={() => setMachineEditing({ row: null })}
            onEdit={(row) => setMachineEditing({ row })}
            onDelete={(id) => void deleteMachine(id).then((gone) => gone && machineList.removed(id))}
          />
        )}
        {tab === 'units' && <UnitsTab />}
      </div>

      {adjusting && <StockDialog client={client} userId={user.id} target={adjusting} onClose={() => setAdjusting(null)} onChanged={stockChanged} />}
      <MachineDialog
        open={machineEditing !== null}
        onClose={() => setMachineEditing(null)}
        userId={user.id}
        machine={machineEditing?.row ?? null}
        initialForm={machineEditing?.initialForm}
        machineCount={machines.rows.length}
        onSaved={(row, created) => {
          setMachineEditing(null);
          if (created) machineList.added(row);
          else machineList.updated(row);
        }}
        onDeleted={(id) => {
          setMachineEditing(null);
          machineList.removed(id);
        }}
      />
      <OnboardingTour />
    </main>
  );
}
