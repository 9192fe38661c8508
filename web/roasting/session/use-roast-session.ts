// React adapter: the session's state as a hook value, re-rendered on every change.
import { useSyncExternalStore } from 'react';

import type { RoastSession, RoastSessionState } from './roast-session';

export function useRoastSession(session: RoastSession): RoastSessionState {
  return useSyncExternalStore(session.subscribe, session.getSnapshot, session.getSnapshot);
}
