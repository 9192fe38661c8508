// The face every running roaster source shows the screens (`MachineLink`), the result of a connect step, and the
// bookkeeping the source links share: the link's state, and the one source a connector keeps attached to the
// roast session at a time. Which source a machine gets is the connector's business, not this module's.
import type { ConnectContext, ConnectPath } from '../connection-diagnostics';
import { createEmitter } from '../emitter';
import type { Reading, SourceHandle, SourceKind } from '../reading';
import type { Locale } from '../../frame/locale';
import { connectionErrorText, errorNameOf } from '../serial-ports';

export type LinkState = 'connected' | 'reconnecting' | 'disconnected';

export interface MachineLink {
  kind: SourceKind;
  label: string; // serial: "<port>@<baud> baud"; bridge: address:port; phidget: server:port
  state(): LinkState;
  // `message` is the source's own text when it gave one (the bridge's reason); otherwise the screen's default.
  onState(listener: (state: LinkState, message?: string) => void): () => void;
  sendControl(control: 'gas' | 'airflow' | 'drumSpeed', value: number): Promise<{ ok: boolean; message?: string }>;
  reconnect(): Promise<ConnectResult>; // "connection.manualReconnect"
  disconnect(): Promise<void>;
  // Warnings while connected that change no state ("toast.bridgeOutdated").
  onNotice?(listener: (notice: { key: string; kind: 'warning' | 'info' }) => void): () => void;
}

export type ConnectResult =
  | { ok: true; link: MachineLink; notice?: { key: string; kind: 'success' | 'info' } }
  | { ok: false; notice: { key: string; kind: 'error' | 'warning'; detail?: string } };

export type FailureNotice = Extract<ConnectResult, { ok: false }>['notice'];

// The roast session as the links see it: a handle per attached source, and the serial manager's past readings.
export interface ReadingTarget {
  attach(kind: SourceKind): SourceHandle;
  seedFromSerial(history: readonly { time: number; bt: number; et: number }[], latest: Reading | null): void;
}

// What one connect step of a link is given besides its source.
export interface LinkTarget {
  session: ReadingTarget;
  slot: AttachmentSlot;
  // The machine's catalogue brand and model, for the diagnostics.
  machine: { brand?: string | null; model?: string | null } | null;
  // The same connect step again (a manual reconnect).
  again: () => Promise<ConnectResult>;
}

export const failed = (key: string, kind: FailureNotice['kind'] = 'error', detail?: string): ConnectResult => ({
  ok: false,
  notice: { key, kind, ...(detail ? { detail } : {}) },
});

export function diagnosticContext(target: LinkTarget, path: ConnectPath): ConnectContext {
  const { machine } = target;
  return { path, ...(machine?.brand ? { brand: machine.brand } : {}), ...(machine?.model ? { model: machine.model } : {}) };
}

// "연결 오류: …" says nothing by itself; the error's name goes with it.
export function errorDetail(error: unknown, locale: Locale = 'ko'): string {
  const { text, known } = connectionErrorText(error, locale);
  return known ? text : `${text} [${errorNameOf(error)}]`;
}

export class LinkStateCell {
  private current: LinkState = 'connected';
  private readonly changes = createEmitter<[state: LinkState, message?: string]>();

  get = () => this.current;

  on = (listener: (state: LinkState, message?: string) => void) => this.changes.on(listener);

  set(next: LinkState, message?: string): void {
    if (next === this.current && message === undefined) return;
    this.current = next;
    this.changes.emit(next, message);
  }
}

// The one source a connector keeps attached; the next attempt releases it.
export class AttachmentSlot {
  current: Attachment | null = null;

  releaseCurrent(): void {
    this.current?.release();
  }
}

export class Attachment {
  readonly stops: Array<() => void> = [];
  released = false;
  private suspended = false;

  // `reattach` gives a fresh handle after the source was lost, so the roast sees the loss as a gap.
  constructor(
    public handle: SourceHandle,
    private readonly slot: AttachmentSlot,
    private readonly reattach?: () => SourceHandle,
  ) {
    slot.current = this;
  }

  // The source is gone for now: the session no longer counts it.
  suspend(): void {
    if (this.released || this.suspended || !this.reattach) return;
    this.suspended = true;
    this.handle.detach();
  }

  // The source is back.
  resume(): void {
    if (this.released || !this.suspended || !this.reattach) return;
    this.suspended = false;
    this.handle = this.reattach();
  }

  release(): void {
    if (this.released) return;
    this.released = true;
    this.stops.splice(0).forEach((stop) => stop());
    this.handle.detach();
    if (this.slot.current === this) this.slot.current = null;
  }
}

export interface LinkParts {
  kind: SourceKind;
  label: string;
  attachment: Attachment;
  state: LinkStateCell;
  stopSource: () => Promise<void>;
  sendControl?: MachineLink['sendControl'];
  onNotice?: MachineLink['onNotice'];
  again: () => Promise<ConnectResult>;
}

export function makeLink(parts: LinkParts): MachineLink {
  const { attachment } = parts;
  const link: MachineLink = {
    kind: parts.kind,
    label: parts.label,
    state: parts.state.get,
    onState: parts.state.on,
    sendControl: parts.sendControl ?? (async () => ({ ok: false, message: 'unsupported' })),
    ...(parts.onNotice ? { onNotice: parts.onNotice } : {}),
    reconnect: async () => {
      await link.disconnect();
      return parts.again();
    },
    disconnect: async () => {
      // A link replaced by a newer one no longer owns the shared source.
      const owner = !attachment.released;
      attachment.release();
      if (owner) await parts.stopSource();
      parts.state.set('disconnected');
    },
  };
  return link;
}
