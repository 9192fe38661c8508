// The bench's connection form: port, register map (a catalogue model or a simple int map), line speed and
// sampling interval.
import { useMemo, useState, type FormEvent } from 'react';
import { Field } from '../../frame/FormParts';
import { useT } from '../../frame/i18n';
import { getCatalogModel } from '../../roaster/catalog';
import { DEFAULT_SIMPLE_INT_MAP, serialCatalogModels, type SimpleIntMap } from '../../roaster/poll-plan';
import type { BenchConnectRequest } from '../../roaster/roaster-bench';

const SERIAL_MODELS = serialCatalogModels();
const SERIAL_BRANDS = [...new Set(SERIAL_MODELS.map((m) => m.brand))];

const MAP_FIELDS = ['slaveId', 'functionCode', 'btAddress', 'etAddress', 'scaleFactor'] as const;

export function ConnectionForm({
  ports,
  busy,
  onRefreshPorts,
  onConnect,
}: {
  ports: string[];
  busy: boolean;
  onRefreshPorts: () => void;
  onConnect: (request: BenchConnectRequest) => void;
}) {
  const t = useT();
  const [port, setPort] = useState('');
  const [plan, setPlan] = useState<'catalog' | 'simple'>('simple');
  const [brand, setBrand] = useState(SERIAL_BRANDS[0] ?? '');
  const models = useMemo(() => SERIAL_MODELS.filter((m) => m.brand === brand), [brand]);
  const [model, setModel] = useState(models[0]?.model ?? '');
  const [map, setMap] = useState<SimpleIntMap>(DEFAULT_SIMPLE_INT_MAP);
  const [baudRate, setBaudRate] = useState('');
  const [samplingInterval, setSamplingInterval] = useState('500');

  const chosenPort = port || ports[0] || '';
  const modelBaud = plan === 'catalog' ? getCatalogModel(brand, model)?.baudRate : undefined;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const common = {
      port: chosenPort || undefined,
      baudRate: Number(baudRate) || modelBaud || 9600,
      samplingInterval: Number(samplingInterval) || undefined,
    };
    onConnect(plan === 'catalog' ? { ...common, brand, model } : { ...common, map });
  };

  const chooseBrand = (next: string) => {
    setBrand(next);
    setModel(SERIAL_MODELS.find((m) => m.brand === next)?.model ?? '');
  };

  return (
    <form className="stack-form" onSubmit={submit} aria-label={t('devRoaster.connection')}>
      <div className="inline-form">
        <Field label={t('devRoaster.port')}>
          <select name="port" value={chosenPort} onChange={(e) => setPort(e.target.value)}>
            {ports.length === 0 && <option value="">{t('devRoaster.noPorts')}</option>}
            {ports.map((p) => (
              <option key={p} value={p}>
                {p}
              </option>
            ))}
          </select>
        </Field>
        <button type="button" className="button button--secondary" onClick={onRefreshPorts}>
          {t('devRoaster.refreshPorts')}
        </button>
      </div>
      <Field label={t('devRoaster.plan')}>
        <select name="plan" value={plan} onChange={(e) => setPlan(e.target.value as 'catalog' | 'simple')}>
          <option value="simple">{t('devRoaster.planSimple')}</option>
          <option value="catalog">{t('devRoaster.planCatalog')}</option>
        </select>
      </Field>
      {plan === 'catalog' ? (
        <div className="inline-form">
          <Field label={t('devRoaster.brand')}>
            <select name="brand" value={brand} onChange={(e) => chooseBrand(e.target.value)}>
              {SERIAL_BRANDS.map((b) => (
                <option key={b}>{b}</option>
              ))}
            </select>
          </Field>
          <Field label={t('devRoaster.model')}>
            <select name="model" value={model} onChange={(e) => setModel(e.target.value)}>
              {models.map((m) => (
                <option key={m.model} value={m.model}>
                  {m.label}
                </option>
              ))}
            </select>
          </Field>
        </div>
      ) : (
        <div className="inline-form">
          {MAP_FIELDS.map((key) => (
            <Field key={key} label={t(`devRoaster.${key}`)}>
              <input
                name={key}
                type="number"
                step="any"
                value={map[key]}
                onChange={(e) => setMap({ ...map, [key]: Number(e.target.value) })}
              />
            </Field>
          ))}
        </div>
      )}
      <div className="inline-form">
        <Field label={t('devRoaster.baudRate')}>
          <input
            name="baudRate"
            type="number"
            placeholder={String(modelBaud ?? 9600)}
            value={baudRate}
            onChange={(e) => setBaudRate(e.target.value)}
          />
        </Field>
        <Field label={t('devRoaster.samplingInterval')}>
          <input
            name="samplingInterval"
            type="number"
            value={samplingInterval}
            onChange={(e) => setSamplingInterval(e.target.value)}
          />
        </Field>
      </div>
      <div className="button-row">
        <button type="submit" className="button" disabled={busy}>
          {t('devRoaster.connect')}
        </button>
      </div>
    </form>
  );
}
