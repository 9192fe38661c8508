// The device tab: which roaster, its connection, its controls, and automatic detection.
import type { ReactNode } from 'react';
import { useT } from '../../frame/i18n';
import type { MachineRow } from '../../machines/machine-record';
import { phidgetSettingsOf } from '../../roaster/phidget/phidget-settings';
import { useCremaDelta } from '../../roasting/crema-delta/use-crema-delta';
import { useRoastEvents } from '../../roasting/events/use-roast-events';
import { controlRanges, controlsOffered } from '../../roasting/live/controls';
import type { LinkSnapshot, LiveRoast } from '../../roasting/live/live-roast';
import type { RoastSessionState } from '../../roasting/session/roast-session';
import { AutoDetectPanel } from './AutoDetectPanel';
import { RoasterControls } from './RoasterControls';
import { DetectedPorts, PortCheckStatus } from './SerialPortPicker';
import { usePortCheck } from './use-port-check';

function ConnectionButtons({ live, link, state }: { live: LiveRoast; link: LinkSnapshot; state: RoastSessionState }) {
  const t = useT();
  if (link.link) {
    return (
      <div className="device-tab__connection">
        <button type="button" className="button button--secondary" onClick={() => void live.disconnect()}>
          {t('roastingLog.graphRoaster.disconnect')}
        </button>
        {link.link.kind === 'serial' && <span className="muted" data-testid="serial-port">{link.link.label}</span>}
      </div>
    );
  }
  const phidget = link.machine?.connection_type === 'phidget' || link.machine?.preset === 'phidget';
  const simulationProfile = link.machine?.preset === 'simulation';
  const server = phidget ? phidgetSettingsOf(link.machine?.phidget_settings) : null;
  return (
    <div className="device-tab__connection">
      {server && (
        <span className="muted">
          {t('roastingLog.graphRoaster.network')} {server.serverAddress}:{server.serverPort}
        </span>
      )}
      <button type="button" className="button" disabled={link.connecting || state.manualEntry} onClick={() => void live.connect()}>
        {link.connecting
          ? t('roastingLog.graphRoaster.connecting')
          : phidget
            ? t('roastingLog.graphRoaster.networkConnect')
            : t('roastingLog.graphRoaster.autoConnect')}
      </button>
      {!simulationProfile && (
        <button
          type="button"
          className="button button--secondary"
          disabled={link.connecting}
          title={t('roastingLog.graphRoaster.simulateHint')}
          onClick={() => void live.simulate()}
        >
          {t('roastingLog.graphRoaster.simulate')}
        </button>
      )}
    </div>
  );
}

export function DeviceTab({
  live,
  link,
  state,
  machines,
  onSelect,
  onAddRoaster,
  tools,
}: {
  live: LiveRoast;
  link: LinkSnapshot;
  state: RoastSessionState;
  machines: readonly MachineRow[];
  onSelect: (row: MachineRow | null) => void;
  // Absent until the quick-add dialog is mounted.
  onAddRoaster?: () => void;
  // The reference, template and plan tools of the screen.
  tools?: ReactNode;
}) {
  const t = useT();
  const marks = useRoastEvents(live.events);
  const crema = useCremaDelta(live.crema);
  const connected = link.link?.state === 'connected';
  const simulating = link.link?.kind === 'simulation';
  const ports = usePortCheck(live, link.machine, link.link !== null);
  const busy = link.connecting || ports.check.kind === 'validating';
  return (
    <div className="device-tab">
      <div className="device-tab__roaster">
        <span
          className={`connection-dot connection-dot--${link.link?.state ?? 'disconnected'}`}
          aria-label={connected ? t('roastingLog.roasterConnection.connected') : t('roastingLog.roasterConnection.disconnected')}
        />
        <select
          aria-label={t('roastingLog.graphRoaster.roaster')}
          data-testid="roaster-select"
          value={link.machine?.id ?? ''}
          onChange={(event) => onSelect(machines.find((r) => r.id === event.target.value) ?? null)}
        >
          <option value="">{t('roastingLog.graphRoaster.noRoaster')}</option>
          {machines.map((row) => (
            <option key={row.id} value={row.id}>
              {row.name}
            </option>
          ))}
        </select>
        {onAddRoaster && (
          <button type="button" className="button button--text" onClick={onAddRoaster}>
            {t('roastingLog.graphRoaster.addRoaster')}
          </button>
        )}
      </div>
      {tools}
      <ConnectionButtons live={live} link={link} state={state} />
      {ports.offered && !link.link && (
        <DetectedPorts ports={ports.detected} busy={busy} onChoose={ports.choose} onChooseNew={ports.chooseNew} />
      )}
      {ports.offered && <PortCheckStatus check={ports.check} onChooseAnother={ports.chooseNew} />}
      {controlsOffered(link.machine, simulating) && (
        <RoasterControls
          ranges={controlRanges(link.machine, 'accept')}
          setpoints={state.setpoints}
          onSend={(name, value) => void live.sendControl(name, value)}
        />
      )}
      <AutoDetectPanel settings={marks.settings} crema={crema} onChange={(patch) => live.events.setSettings(patch)} />
    </div>
  );
}
