// What the first-run connection guide shows for each connection path.
import type { decideConnectPath } from '../../../roaster/connection-diagnostics';

export type GuidePath = ReturnType<typeof decideConnectPath>;
export type GuideAction = 'connect' | 'copy-link' | 'share-link';

export interface ConnectGuide {
  // Keys under roasting.dashboard.guide.
  title: string;
  lines: string[];
  action: GuideAction;
  downloadLink: boolean;
}

export const COPY_FEEDBACK_MS = 2500;

export function connectGuide(path: GuidePath): ConnectGuide {
  switch (path) {
    case 'web':
    case 'intel_mac':
      return { title: 'connectTitle', lines: ['connectLine1', 'connectLine2', 'connectLine3'], action: 'connect', downloadLink: path === 'web' };
    case 'no_serial':
      return { title: 'noSerialTitle', lines: ['noSerialLine'], action: 'copy-link', downloadLink: true };
    case 'mobile':
      return { title: 'mobileTitle', lines: ['mobileLine1', 'mobileLine2'], action: 'share-link', downloadLink: false };
  }
}
