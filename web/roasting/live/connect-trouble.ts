// What the connection-trouble notice lists for each kind of trouble, and which system's variant the reader gets.
import { readEnvironment } from '../../roaster/connection-diagnostics';
import type { TroubleKind } from './live-roast';

export type TroubleSystem = 'mac' | 'windows' | 'other';

export const FTDI_DRIVER_URL = 'https://ftdichip.com/drivers/vcp-drivers/';
const BASE = 'roasting.connectTrouble';

export function troubleSystem(userAgent: string): TroubleSystem {
  const { os } = readEnvironment({ userAgent, webdriver: false, renderer: null, webSerial: false, isDesktopApp: false });
  return os === 'macos' ? 'mac' : os === 'windows' ? 'windows' : 'other';
}

export interface TroubleContent {
  title: string;
  lead: string;
  // Catalogue keys of the numbered causes, in order.
  causes: string[];
  // The adapter driver download, offered where a missing driver is the usual cause.
  ftdiDriver: boolean;
}

const numbered = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => `${prefix}.${i + 1}`);

export function troubleContent(kind: TroubleKind, system: TroubleSystem): TroubleContent {
  const at = `${BASE}.${kind}`;
  const causes =
    kind === 'no_port'
      ? numbered(`${at}.causes.${system}`, 3)
      : kind === 'failed'
        ? [...numbered(`${at}.causes`, 3), `${at}.driver.${system}`]
        : numbered(`${at}.causes`, 4);
  return { title: `${at}.title`, lead: `${at}.lead`, causes, ftdiDriver: kind === 'no_port' && system === 'windows' };
}

export const TROUBLE_FOOTER = {
  lead: `${BASE}.footerLead`,
  manualMode: `${BASE}.manualMode`,
  ftdiDriver: `${BASE}.ftdiDriver`,
  help: `${BASE}.help`,
  dismiss: `${BASE}.dismiss`,
} as const;
