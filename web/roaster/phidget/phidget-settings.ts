// A Phidget temperature source's settings: the network server, the sampling interval and the BT and ET channels,
// with the defaults a stored (possibly partial) record is completed with.

export interface PhidgetChannelSettings {
  enabled: boolean;
  channel: number;
  hubId: number;
  deviceType: 'TMP1101' | 'Phidget1048' | 'TMP1200';
  thermocoupleType: 'K' | 'J' | 'E' | 'T';
  unit: 'C' | 'F';
  offset: number;
}

export interface PhidgetSettings {
  serverAddress: string;
  serverPort: number;
  samplingInterval: number;
  bt: PhidgetChannelSettings;
  et: PhidgetChannelSettings;
}

// As a row may hold them: any part may be missing.
export type StoredPhidgetSettings = Partial<Omit<PhidgetSettings, 'bt' | 'et'>> & {
  bt?: Partial<PhidgetChannelSettings>;
  et?: Partial<PhidgetChannelSettings>;
};

const phidgetChannel = (channel: number): PhidgetChannelSettings => ({
  enabled: true,
  channel,
  hubId: 0,
  deviceType: 'TMP1101',
  thermocoupleType: 'K',
  unit: 'C',
  offset: 0,
});

export function defaultPhidgetSettings(): PhidgetSettings {
  return { serverAddress: '127.0.0.1', serverPort: 8989, samplingInterval: 500, bt: phidgetChannel(0), et: phidgetChannel(1) };
}

export function phidgetSettingsOf(stored: StoredPhidgetSettings | null | undefined): PhidgetSettings {
  const base = defaultPhidgetSettings();
  return {
    serverAddress: stored?.serverAddress ?? base.serverAddress,
    serverPort: stored?.serverPort ?? base.serverPort,
    samplingInterval: stored?.samplingInterval ?? base.samplingInterval,
    bt: { ...base.bt, ...stored?.bt },
    et: { ...base.et, ...stored?.et },
  };
}
