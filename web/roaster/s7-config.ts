// The S7 read plan the network connection path hands to the bridge for an `s7` catalogue model. Which extra
// channels a saved machine profile enables is the caller's business.
import type { CatalogModel, RegisterSpec } from './catalog';

export interface S7Read {
  db: number;
  start: number;
  dataType: 'real' | 'int';
  scale: number;
}

export interface S7ExtraRead extends S7Read {
  key: string;
}

export interface S7Config {
  rack: number;
  slot: number;
  bt?: S7Read;
  et?: S7Read;
  extras: S7ExtraRead[];
}

function s7Read(reg: RegisterSpec | undefined): S7Read | undefined {
  if (!reg?.s7) return undefined;
  return {
    db: reg.s7.db,
    start: reg.address,
    dataType: reg.dataType === 'float' ? 'real' : 'int',
    scale: reg.scaleFactor,
  };
}

export function s7ConfigFromCatalogModel(model: CatalogModel): S7Config {
  const config: S7Config = { rack: model.rack ?? 0, slot: model.slot ?? 2, extras: [] };
  const bt = s7Read(model.bt);
  const et = s7Read(model.et);
  if (bt) config.bt = bt;
  if (et) config.et = et;
  for (const channel of model.extraChannels ?? []) {
    const read = s7Read(channel);
    if (read) config.extras.push({ key: channel.key, ...read });
  }
  return config;
}
