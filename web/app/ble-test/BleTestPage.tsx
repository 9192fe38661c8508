// /ble-test: a technician's page for finding out how a Bluetooth roaster talks — it lists the device's services
// and characteristics, logs every value it sends, and writes typed bytes back.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useT, type Translate } from '../../frame/i18n';
import { DEFAULT_SERVICE_UUIDS, parseHexInput, parseServiceUuids } from '../../roaster/ble/ble-format';
import { addLogLine, logCopyText } from '../../roaster/ble/ble-log';
import {
  exploreDevice,
  type GattEvent,
  type GattSession,
  type WritableCharacteristic,
} from '../../roaster/ble/gatt-explorer';
import { webBluetooth, type BluetoothLike } from '../../roaster/ble/web-bluetooth';
import './ble-test.css';

export function BleTestPage() {
  const t = useT();
  const bluetooth = useMemo(webBluetooth, []);
  return (
    <main className="page ble-test">
      <h1>{t('bleTest.title')}</h1>
      {bluetooth ? (
        <BleDiagnostics bluetooth={bluetooth} />
      ) : (
        <p className="form-error" role="alert" data-testid="ble-unsupported">
          {t('bleTest.unsupported')}
        </p>
      )}
    </main>
  );
}

function eventText(t: Translate, event: GattEvent): string {
  switch (event.kind) {
    case 'device':
      return t('bleTest.log.device', { name: event.name || t('bleTest.unnamed'), id: event.id });
    case 'connected':
      return t('bleTest.log.connected');
    case 'service':
      return t('bleTest.log.service', { uuid: event.uuid });
    case 'characteristic':
      return t('bleTest.log.characteristic', { uuid: event.uuid, properties: event.properties });
    case 'subscribed':
      return t('bleTest.log.subscribed', { uuid: event.uuid });
    case 'notification':
      return t('bleTest.log.notification', { uuid: event.uuid, value: event.value });
    case 'read':
      return t('bleTest.log.read', { uuid: event.uuid, value: event.value });
    case 'written':
      return t(event.withoutResponse ? 'bleTest.log.writtenWithoutResponse' : 'bleTest.log.written', {
        uuid: event.uuid,
        hex: event.hex,
      });
    case 'disconnected':
      return t('bleTest.log.disconnected');
    case 'failed':
      return failureText(t, event.step, event.message, event.uuid);
  }
}

function failureText(t: Translate, step: string, message: string, uuid?: string): string {
  const values = { step: t(`bleTest.step.${step}`), message, uuid: uuid ?? '' };
  return t(uuid ? 'bleTest.log.failedOn' : 'bleTest.log.failed', values);
}

const NO_WRITABLE: WritableCharacteristic[] = [];

interface Log {
  lines: string[];
  // Every line ever added; gives each line a stable key while old ones drop off the end.
  added: number;
}

function BleDiagnostics({ bluetooth }: { bluetooth: BluetoothLike }) {
  const t = useT();
  const [servicesText, setServicesText] = useState(DEFAULT_SERVICE_UUIDS);
  const [log, setLog] = useState<Log>({ lines: [], added: 0 });
  const [session, setSession] = useState<GattSession | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const sessionRef = useRef<GattSession | null>(null);

  const write = useCallback(
    (text: string) => setLog((previous) => ({ lines: addLogLine(previous.lines, text, new Date()), added: previous.added + 1 })),
    [],
  );
  const fail = useCallback(
    (text: string) => {
      setProblem(text);
      write(text);
    },
    [write],
  );

  const report = useCallback(
    (event: GattEvent) => {
      const text = eventText(t, event);
      if (event.kind === 'failed') fail(text);
      else write(text);
      if (event.kind === 'disconnected') {
        sessionRef.current = null;
        setSession(null);
      }
    },
    [t, fail, write],
  );

  // Leaving the page lets the device go.
  useEffect(() => () => sessionRef.current?.disconnect(), []);

  const connect = async () => {
    setProblem(null);
    setNotice(null);
    setBusy(true);
    sessionRef.current?.disconnect();
    const services = parseServiceUuids(servicesText);
    write(t('bleTest.log.scanning', { count: services.length }));
    try {
      const opened = await exploreDevice(bluetooth, services, report);
      sessionRef.current = opened;
      setSession(opened);
    } finally {
      setBusy(false);
    }
  };

  const disconnect = () => {
    if (!session) return;
    write(t('bleTest.log.disconnecting'));
    session.disconnect();
  };

  const send = async (target: WritableCharacteristic, text: string) => {
    setNotice(null);
    const parsed = parseHexInput(text);
    if (!parsed.ok) {
      fail(parsed.reason === 'empty' ? t('bleTest.hexEmpty') : t('bleTest.hexInvalid', { token: parsed.token }));
      return;
    }
    setProblem(null);
    await session?.write(target, parsed.bytes);
  };

  const copyLog = async () => {
    try {
      await navigator.clipboard.writeText(logCopyText(log.lines));
      setNotice(t('bleTest.copied'));
    } catch (error) {
      fail(failureText(t, 'copy', error instanceof Error ? error.message : String(error)));
    }
  };

  const status = session
    ? t('bleTest.statusConnected', { name: session.device.name || t('bleTest.unnamed') })
    : t('bleTest.statusIdle');
  return (
    <>
      <p className="muted">{t('bleTest.lead')}</p>
      <section className="card stack-form">
        <label className="field">
          <span className="field__label">{t('bleTest.servicesLabel')}</span>
          <textarea
            name="services"
            rows={7}
            spellCheck={false}
            value={servicesText}
            onChange={(e) => setServicesText(e.target.value)}
          />
          <span className="field__hint">{t('bleTest.servicesHint')}</span>
        </label>
        <div className="button-row">
          <span className="muted ble-test__status" data-testid="ble-status">
            {status}
          </span>
          <button type="button" className="button" disabled={busy} onClick={() => void connect()}>
            {t('bleTest.connect')}
          </button>
          <button type="button" className="button button--secondary" disabled={!session} onClick={disconnect}>
            {t('bleTest.disconnect')}
          </button>
        </div>
      </section>
      <section className="card stack-form">
        <SendForm writable={session?.writable ?? NO_WRITABLE} onSend={(target, text) => void send(target, text)} />
        {problem && (
          <p className="form-error" role="alert">
            {problem}
          </p>
        )}
        {notice && <p className="form-success">{notice}</p>}
      </section>
      <LogView log={log} onCopy={() => void copyLog()} />
    </>
  );
}

function SendForm({
  writable,
  onSend,
}: {
  writable: WritableCharacteristic[];
  onSend: (target: WritableCharacteristic, text: string) => void;
}) {
  const t = useT();
  const [index, setIndex] = useState(0);
  const [text, setText] = useState('');
  // A new device brings a new list.
  useEffect(() => setIndex(0), [writable]);
  const target = writable[index];
  return (
    <div className="inline-form">
      <label className="field">
        <span className="field__label">{t('bleTest.writeTarget')}</span>
        <select
          name="characteristic"
          value={index}
          disabled={writable.length === 0}
          onChange={(e) => setIndex(Number(e.target.value))}
        >
          {writable.length === 0 && <option value={0}>{t('bleTest.noWritable')}</option>}
          {writable.map((w, i) => (
            <option key={w.label} value={i}>
              {w.label}
            </option>
          ))}
        </select>
      </label>
      <label className="field">
        <span className="field__label">{t('bleTest.sendLabel')}</span>
        <input
          name="bytes"
          className="ble-test__mono"
          placeholder="0a ff 00"
          spellCheck={false}
          value={text}
          onChange={(e) => setText(e.target.value)}
        />
      </label>
      <button type="button" className="button" disabled={!target} onClick={() => target && onSend(target, text)}>
        {t('bleTest.send')}
      </button>
    </div>
  );
}

function LogView({ log, onCopy }: { log: Log; onCopy: () => void }) {
  const t = useT();
  return (
    <section className="card">
      <div className="button-row ble-test__log-head">
        <h2>{t('bleTest.logTitle')}</h2>
        <button type="button" className="button button--secondary" disabled={log.lines.length === 0} onClick={onCopy}>
          {t('bleTest.copyLog')}
        </button>
      </div>
      {log.lines.length === 0 ? (
        <p className="muted">{t('bleTest.logEmpty')}</p>
      ) : (
        <ol className="ble-test__log" data-testid="ble-log">
          {log.lines.map((line, i) => (
            <li key={log.added - i}>{line}</li>
          ))}
        </ol>
      )}
    </section>
  );
}
