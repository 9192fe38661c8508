// @vitest-environment jsdom
// A serial roaster attaches no source handle of its own, so the engine of the page learns of it only by asking
// the page's serial manager; without that the live screen refuses Prepare and a lost link opens no gap.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { getSimpleSerial } from '../../roaster/page-serial';
import { ManualTime } from '../../roaster/testing/manual-time';
import { RoastSession, type SessionNotice } from '../../roasting/session/roast-session';
import { MemoryStore } from '../../roasting/session/testing/session-harness';
import { pageSessionEffects } from './page-session-effects';

const PORT = { portName: '/dev/ttyUSB0', baudRate: 9600 };

// The host's serial commands as far as connecting goes; reads fail, which the test never waits long enough to see.
function installHost() {
  (window as { __DESKTOP_HOST__?: unknown }).__DESKTOP_HOST__ = {
    invoke: async (cmd: string) => {
      if (cmd === 'serial_transfer') throw new Error('timeout');
      return cmd === 'connect_serial' ? 'ok' : null;
    },
  };
}

let time: ManualTime;
let notices: SessionNotice[];
let session: RoastSession;

beforeEach(() => {
  installHost();
  time = new ManualTime();
  notices = [];
  session = new RoastSession(
    pageSessionEffects({ clock: time, timers: time, local: new MemoryStore(), session: new MemoryStore() }),
    { notify: (notice) => notices.push(notice) },
  );
});

afterEach(async () => {
  await getSimpleSerial().disconnect();
  delete (window as { __DESKTOP_HOST__?: unknown }).__DESKTOP_HOST__;
});

describe('the page engine and the page serial manager', () => {
  it('refuses Prepare until the serial manager holds a link, then prepares', async () => {
    session.prepare();
    expect(session.getSnapshot()).toMatchObject({ monitoring: false, connected: false });
    expect(notices).toEqual([{ key: 'toast.noMachineConnection' }]);

    expect(await getSimpleSerial().connect(PORT)).toBe(true);
    session.prepare();
    expect(session.getSnapshot()).toMatchObject({ monitoring: true, connected: true });
  });

  it('opens a gap when the serial link goes mid-roast and closes it when it is back', async () => {
    expect(await getSimpleSerial().connect(PORT)).toBe(true);
    session.start();
    session.charge();
    await time.advance(20_000);
    await getSimpleSerial().disconnect();
    await time.advance(1_000);
    const [open] = session.getSnapshot().gaps;
    expect(open.end).toBeNull();
    expect(open.start).toBeGreaterThanOrEqual(20);
    expect(open.start).toBeLessThanOrEqual(21);

    await time.advance(9_000);
    expect(await getSimpleSerial().connect(PORT)).toBe(true);
    await time.advance(1_000);
    const view = session.getSnapshot();
    expect(view.connected).toBe(true);
    expect(view.gaps).toEqual([{ start: open.start, end: open.start + 10 }]);
  });
});
