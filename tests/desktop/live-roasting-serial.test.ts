// A serial roast in the real window: a machine made from a catalogue model, its port the stable link of
// roaster-sim presenting that model, recorded on the live roasting screen against crema-cloud. The simulator's
// charge drop marks Charge by itself; unplugging it mid-roast opens a connection gap, plugging it back in lets the
// serial manager's automatic reconnect carry on the same roast; the saved log keeps the gap and the save message
// reports it.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';

import { chooseBrand, chooseModel, newMachineForm, rowFromForm } from '../../web/machines/machine-form';
import { sql } from '../lib/cluster.mjs';
import { restUser } from '../browser/lib/rest-user';
import { signUpUser, type TestUser } from '../browser/lib/sign-up';
import { type SiteCloud, startSiteCloud } from './lib/cloud';
import { loadPage, openWindow, ORIGIN, tempFolder } from './lib/desktop.mjs';
import { clickButton, clickOn, typeInto, waitForElement, waitInPage } from './lib/page-input.mjs';
import { eventually } from '../lib/processes.mjs';
import { startRoasterSim } from '../lib/roaster-sim.mjs';

// The simulator's thermal model and the screen's roast clock run at the same pace.
const TIME_SCALE = 5;
const BRAND = 'Berto';
const MODEL = 'Autonics_Control';

type Sim = Awaited<ReturnType<typeof startRoasterSim>>;
type Window = Awaited<ReturnType<typeof openWindow>>;

let cloud: SiteCloud | undefined;
let folder: Awaited<ReturnType<typeof tempFolder>> | undefined;
let sim: Sim | undefined;
let win: Window | undefined;
let link = '';

beforeAll(async () => {
  cloud = await startSiteCloud();
  folder = await tempFolder();
  link = join(folder.root, 'roaster.pty');
  // No charge of its own: the test drops the beans when the screen is watching.
  sim = await startRoasterSim([
    '--link', link, '--brand', BRAND, '--model', MODEL, '--time-scale', String(TIME_SCALE), '--charge-after', '100000',
  ]);
  await eventually(() => existsSync(link), `the link ${link}`);
  win = await openWindow({ display: inject('display') });
}, 180_000);

afterAll(async () => {
  await win?.close();
  await sim?.stop();
  await folder?.remove();
  await cloud?.stop();
});

const session = () => win!.session;

async function signIn(user: TestUser) {
  await loadPage(session(), `${ORIGIN}/ko/login`);
  await waitForElement(session(), '.cookie-banner');
  await clickButton(session(), '필수만 허용');
  await typeInto(session(), 'form input[name=email]', user.email);
  await typeInto(session(), 'form input[name=password]', user.password);
  await clickOn(session(), 'form button[type=submit]');
  await waitInPage(session(), 'return location.pathname;', (path) => path === '/ko/roasting', 'the dashboard after signing in');
}

// The machine dialog's path: brand, model, then the port.
async function insertMachine(user: TestUser): Promise<{ id: string; baud_rate: number }> {
  const form = chooseModel(chooseBrand(newMachineForm(), BRAND), BRAND, MODEL);
  const row = rowFromForm({ ...form, name: `${BRAND} ${MODEL}`, serialPort: link });
  expect(row).toMatchObject({ preset: 'catalog', connection_type: 'serial', serial_type: 'RTU', serial_port: link });
  const rest = await restUser(cloud!.url, cloud!.anonKey, user.email, user.password);
  return rest.insert('roaster_machines', { ...row, user_id: user.id });
}

// Clicks the element an XPath names (a button inside a dialog, where page-wide labels repeat).
async function clickXPath(xpath: string) {
  const found = await session().command('/element', 'POST', { using: 'xpath', value: xpath });
  await session().command(`/element/${found['element-6066-11e4-a52e-4f735466cecf']}/click`, 'POST', {});
}

type Screen = {
  seconds: number | null;
  bt: string | null;
  charge: string | null;
  pill: string | null;
  port: string | null;
  live: boolean;
  text: string;
};

const SCREEN = `
  const text = (css) => document.querySelector(css)?.textContent?.trim() ?? null;
  const clock = text('[data-testid=roast-time] .stat-card__value');
  const parts = clock === null ? null : clock.replace('-', '').split(':').map(Number);
  return {
    seconds: parts && parts.length === 2 ? (clock.startsWith('-') ? -1 : 1) * (parts[0] * 60 + parts[1]) : null,
    bt: text('[data-testid=stat-bt] .stat-card__value'),
    charge: text('[data-step=charge]'),
    pill: text('.connection-pill'),
    port: text('[data-testid=serial-port]'),
    live: document.querySelector('[data-testid=live-badge]') !== null,
    text: document.body.innerText,
  };`;

const waitScreen = (accept: (screen: Screen) => boolean, what: string, timeoutMs = 30_000): Promise<Screen> =>
  waitInPage(session(), SCREEN, accept, what, timeoutMs);

type Sample = { time: number; bt: number };

function storedRoasts(userId: string): { samples: Sample[]; labels: string[] }[] {
  const text = sql(
    cloud!.db,
    `select coalesce(json_agg(json_build_object('samples', temperature_data, 'events', events)), '[]'::json)
       from public.roasting_logs where user_id = :'id'`,
    { id: userId },
  );
  const rows = JSON.parse(text) as { samples: Sample[]; events: { label: string }[] }[];
  return rows.map((row) => ({ samples: row.samples, labels: row.events.map((e) => e.label) }));
}

// The widest step between neighbouring samples: where the curve has no points.
function widestStep(samples: readonly Sample[]): { from: number; to: number } {
  let widest = { from: 0, to: 0 };
  for (let i = 1; i < samples.length; i++) {
    const step = { from: samples[i - 1].time, to: samples[i].time };
    if (step.to - step.from > widest.to - widest.from) widest = step;
  }
  return widest;
}

describe('a serial roast in the desktop window', () => {
  it('charges by itself, bridges an unplugged roaster with one gap, and saves the roast with it', async () => {
    const user = await signUpUser(cloud!, 'desktop-live-serial');
    await signIn(user);
    const machine = await insertMachine(user);

    await loadPage(session(), `${ORIGIN}/ko/roasting/new-log?timeScale=${TIME_SCALE}`);
    await waitForElement(session(), `[data-testid=roaster-select] option[value="${machine.id}"]`);
    await clickOn(session(), `[data-testid=roaster-select] option[value="${machine.id}"]`);
    await clickButton(session(), '연결');
    const linked = await waitScreen((s) => s.port !== null && s.bt === '200.0°C', 'the pre-heat BT from the simulator');
    expect(linked.port).toBe(`${link}@${machine.baud_rate} baud`);

    await clickButton(session(), '준비');
    await waitScreen((s) => s.live && s.text.includes('예열'), 'monitoring with the pre-heat label');
    await sim!.command('charge');
    const charged = await waitScreen((s) => s.charge?.includes('✓') === true, 'the automatic Charge');
    expect(charged.pill).toBeNull();

    // Well into the roast, with readings moving, the roaster goes away.
    const before = await waitScreen((s) => (s.seconds ?? 0) >= 60, 'a minute of roast');
    await sim!.command('unplug');
    const lost = await waitScreen((s) => s.pill !== null, 'the connection-loss pill');
    expect(lost.charge).toContain('✓');
    expect(lost.seconds!).toBeGreaterThanOrEqual(before.seconds!);

    // Back before the automatic reconnect fires, so that reconnect finds the link again.
    await sim!.command('replug');
    const back = await waitScreen((s) => s.pill === null, 'the automatic reconnect');
    expect(back.port).toBe(linked.port);
    expect(back.charge).toBe(charged.charge);
    expect(back.seconds!).toBeGreaterThan(lost.seconds!);
    const bt = back.bt;
    await waitScreen((s) => s.bt !== bt && (s.seconds ?? 0) >= back.seconds! + 15, 'new readings after the reconnect');

    await clickOn(session(), '[data-step=drop]');
    await waitScreen((s) => s.text.includes('기록이 일시 정지되었습니다'), 'the paused notice after Drop');
    await clickButton(session(), '종료');
    await waitForElement(session(), '[role=dialog]');
    await clickXPath('//*[@role="dialog"]//button[normalize-space()="저장"]');
    const saved = await waitScreen((s) => s.text.includes('로스팅 로그가 저장되었습니다!'), 'the save message');

    const reported = /로스터 연결 끊김 1회 \(총 (?:(\d+)분 )?(\d+)초\)/.exec(saved.text);
    expect(reported, saved.text).not.toBeNull();
    const gapSeconds = Number(reported![1] ?? 0) * 60 + Number(reported![2]);

    const roasts = storedRoasts(user.id);
    expect(roasts).toHaveLength(1);
    const [stored] = roasts;
    expect(stored.labels).toEqual(expect.arrayContaining(['Charge', 'Drop']));
    const times = stored.samples.map((s) => s.time);
    expect(times).toEqual([...times].sort((a, b) => a - b));
    // The one hole in the curve is the gap: it sits between the loss and the return and is as long as reported.
    const hole = widestStep(stored.samples);
    expect(hole.from).toBeGreaterThanOrEqual(before.seconds! - 1);
    expect(hole.to).toBeLessThanOrEqual(back.seconds! + 2);
    expect(Math.abs(hole.to - hole.from - gapSeconds)).toBeLessThanOrEqual(3);
    expect(gapSeconds).toBeGreaterThan(5);
    expect(stored.samples.at(-1)!.time).toBeGreaterThan(back.seconds! + 10);
  });
});
