// The roast log viewer in the real window: a log saved as the live screen saves one, opened signed in, exported as
// JPG from the export menu. The file lands in the window's Downloads folder and the success message names it.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { logFileName } from '../../web/roast-log/viewer/file-names';
import { sql } from '../lib/cluster.mjs';
import { passwordSession, seedViewLog } from '../lib/view-log-fixture.mjs';
import { signUpUser, type TestUser } from '../browser/lib/sign-up';
import { type SiteCloud, startSiteCloud } from './lib/cloud';
import { loadPage, openWindow, ORIGIN } from './lib/desktop.mjs';
import { clickButton, clickOn, waitForElement, waitInPage } from './lib/page-input.mjs';

let cloud: SiteCloud | undefined;
let win: Awaited<ReturnType<typeof openWindow>> | undefined;

beforeAll(async () => {
  cloud = await startSiteCloud();
  win = await openWindow({ display: inject('display') });
}, 180_000);

afterAll(async () => {
  await win?.close();
  await cloud?.stop();
});

const session = () => win!.session;

// Signed in as after an earlier visit (the sign-in form has its own tests), the cookie question answered.
async function signIn(user: TestUser) {
  const stored = await passwordSession(cloud!.url, cloud!.anonKey, user.email, user.password);
  await loadPage(session(), `${ORIGIN}/ko/login`);
  await waitForElement(session(), '.cookie-banner');
  await clickButton(session(), '필수만 허용');
  await session().run(`localStorage.setItem('crema-log-auth', args[0]);`, [JSON.stringify(stored)]);
  return stored.access_token;
}

// JPEG width and height from its first start-of-frame segment.
function jpegSize(bytes: Buffer): [number, number] | null {
  for (let at = 2; at + 9 < bytes.length; ) {
    if (bytes[at] !== 0xff) return null;
    const marker = bytes[at + 1];
    const length = bytes.readUInt16BE(at + 2);
    if (marker >= 0xc0 && marker <= 0xc3) return [bytes.readUInt16BE(at + 7), bytes.readUInt16BE(at + 5)];
    at += 2 + length;
  }
  return null;
}

describe('roast log viewer in the desktop window', () => {
  it('exports the chart as a JPG into ~/Downloads and names the file in the message', async () => {
    const user = await signUpUser(cloud!, 'viewlog-desktop');
    const token = await signIn(user);
    const seeded = await seedViewLog({ baseUrl: cloud!.url, anonKey: cloud!.anonKey, token }, { logName: '구지 G1 (데스크톱)!' });
    const createdAt = sql(cloud!.db, `select created_at from public.roasting_logs where id = '${seeded.logId}'`);
    const fileName = `${logFileName(new Date(createdAt), seeded.payload.log_name, seeded.payload.bean_name)}.jpg`;
    expect(fileName).toMatch(/^\d{4}-\d{2}-\d{2}_구지-G1-데스크톱\.jpg$/);

    await loadPage(session(), `${ORIGIN}/ko/roasting/view-log/${seeded.logId}`);
    await waitForElement(session(), '[data-testid="viewlog-chart"][data-painted="1"]');
    await clickOn(session(), '[data-testid="viewlog-export"]');
    await waitForElement(session(), '[data-testid="viewlog-export-jpg"]');
    // The chart card's size in CSS pixels, which the capture doubles.
    const card: { width: number; height: number } = await session().run(
      `const box = document.querySelector('[data-testid="viewlog-chart"]').closest('section').getBoundingClientRect();
       return { width: Math.round(box.width), height: Math.round(box.height) };`,
    );
    await clickOn(session(), '[data-testid="viewlog-export-jpg"]');

    const message = await waitInPage(
      session(),
      `return [...document.querySelectorAll('[role=status], [role=alert]')].map((el) => el.textContent).join('\\n');`,
      (text) => typeof text === 'string' && text.includes('Downloads/'),
      'the saved-to message',
      60_000,
    );
    expect(message).toContain(`Downloads/${fileName}`);

    const bytes = await readFile(join(win!.home, 'Downloads', fileName));
    expect([...bytes.subarray(0, 3)]).toEqual([0xff, 0xd8, 0xff]);
    const [width, height] = jpegSize(bytes) ?? [0, 0];
    expect(Math.abs(width - card.width * 2)).toBeLessThanOrEqual(2);
    expect(Math.abs(height - card.height * 2)).toBeLessThanOrEqual(2);
  });
});
