// The machine dialogs on /ko/dev/machines against the real service: a catalogue machine with an extra channel
// saved, reloaded and edited; quick-add registrations and their name rule; a delete that another session got to
// first; and a browser port picked through the Web Serial stand-in, tried at once against roaster-sim on a pty.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterEach, beforeEach, describe, expect, inject, it } from 'vitest';
import { chooseBrand, chooseModel, newMachineForm, rowFromForm, addExtraChannel } from '../../web/machines/machine-form';
import { startRoasterSim } from '../lib/roaster-sim.mjs';
import { pagePerTest, signInThroughForm } from './lib/browser';
import { sql } from '../lib/cluster.mjs';
import { restUser, type RestUser } from './lib/rest-user';
import { createUser, type TestUser } from './lib/users';
import { installWebSerialOverPty, type FakeSerialLink } from '../lib/web-serial-over-pty';

const baseUrl = inject('baseUrl');
const anonKey = inject('anonKey');
const db = inject('db');
const web = pagePerTest({ locale: 'ko-KR' });
let user: TestUser;
let rest: RestUser;
let confirms: string[];

interface StoredMachine extends Record<string, unknown> {
  id: string;
  name: string;
}

beforeEach(async () => {
  user = await createUser('machines');
  rest = await restUser(baseUrl, anonKey, user.email, user.password);
  confirms = [];
});

function acceptDialogs(page: Page) {
  page.on('dialog', (dialog) => {
    confirms.push(dialog.message());
    void dialog.accept();
  });
}

async function openMachinesPage(page: Page) {
  acceptDialogs(page);
  await signInThroughForm(page, baseUrl, user.email, user.password, { path: '/ko/login?next=%2Fdev%2Fmachines' });
  await page.waitForURL(`${baseUrl}/ko/dev/machines`);
  await page.getByRole('heading', { name: '로스팅 머신', level: 1 }).waitFor();
}

// The modal one: the cookie banner is a dialog too.
const dialog = (page: Page) => page.locator('[role=dialog][aria-modal=true]');
const card = (page: Page, name: string) => page.locator('li[data-machine]', { has: page.locator('[data-field=name]', { hasText: new RegExp(`^${name}$`) }) });
const toasts = (page: Page) => page.locator('.toast-stack').textContent();
const machines = () => rest.select<StoredMachine>('roaster_machines', 'select=*&order=created_at.asc');

// The row the machine modules give for Berto Autonics Control with one extra channel added and edited.
function expectedBertoRow(name: string) {
  const form = addExtraChannel(chooseModel(chooseBrand(newMachineForm(), 'Berto'), 'Berto', 'Autonics_Control'));
  const extraChannels = form.extraChannels.map((c, i) => (i === 2 ? { ...c, label: '배기온도', address: 7, functionCode: 4, scaleFactor: 0.1 } : c));
  return rowFromForm({ ...form, name, extraChannels });
}

async function chooseBerto(page: Page, name: string) {
  const box = dialog(page);
  await box.locator('input[name=name]').fill(name);
  await box.locator('select[name=brand]').selectOption('Berto');
  await box.locator('select[name=model]').selectOption('Autonics_Control');
  await expect.poll(() => box.locator('[data-notice]').textContent()).toBe('설정이 자동 입력됐어요. 아래 IP·포트·레지스터는 직접 편집할 수 있어요');
}

describe('machine dialog', () => {
  it('registers a catalogue model with an extra channel, reads it back after a reload and updates it', async () => {
    const page = web.page;
    await openMachinesPage(page);
    await page.locator('button[name=newMachine]').click();
    const box = dialog(page);
    expect(await box.getByRole('heading').textContent()).toBe('새 로스팅 머신 등록');

    // Without an alias nothing is written.
    await box.locator('button[type=submit]').click();
    await expect.poll(() => toasts(page)).toContain('별칭을 입력해주세요.');
    expect(await machines()).toEqual([]);

    await box.locator('select[name=brand]').selectOption('Aillio');
    expect(await box.locator('select[name=model] option').allTextContents()).toContain('Aillio Bullet R1 — 연결 준비중');
    await chooseBerto(page, 'Main');
    expect(await box.locator('tr[data-extra]').count()).toBe(2);
    await box.locator('button[name=addExtraChannel]').click();
    await box.locator('input[name="extra.2.label"]').fill('배기온도');
    await box.locator('input[name="extra.2.address"]').fill('7');
    await box.locator('select[name="extra.2.functionCode"]').selectOption('4');
    await box.locator('select[name="extra.2.decimals"]').selectOption('1');
    await box.locator('button[type=submit]').click();
    await box.waitFor({ state: 'detached' });
    await expect.poll(() => toasts(page)).toContain('로스터 머신이 등록되었습니다.');
    await card(page, 'Main').waitFor();

    const [stored] = await machines();
    expect(stored).toMatchObject({ ...expectedBertoRow('Main'), user_id: user.id });
    expect((stored.extra_channels as unknown[])[2]).toEqual({
      key: 'custom1', label: '배기온도', unit: '°C', slaveId: 1, functionCode: 4, address: 7, scaleFactor: 0.1, dataType: 'int', enabled: true,
    });

    await page.reload();
    await card(page, 'Main').locator('button[name=edit]').click();
    expect(await box.getByRole('heading').textContent()).toBe('로스팅 머신 수정');
    const values = await Promise.all(
      ['input[name=name]', 'select[name=brand]', 'select[name=model]', 'input[name="bt.slaveId"]', 'input[name="bt.address"]', 'select[name="bt.decimals"]',
        'input[name="extra.2.label"]', 'input[name="extra.2.address"]', 'select[name="extra.2.functionCode"]', 'select[name="extra.2.decimals"]']
        .map((selector) => box.locator(selector).inputValue()),
    );
    expect(values).toEqual(['Main', 'Berto', 'Autonics_Control', '1', '1000', '1', '배기온도', '7', '4', '1']);

    await box.locator('input[name=name]').fill('Main roaster');
    await box.locator('button[type=submit]').click();
    await box.waitFor({ state: 'detached' });
    await expect.poll(() => toasts(page)).toContain('로스터 머신이 수정되었습니다.');
    await card(page, 'Main roaster').waitFor();
    const after = await machines();
    expect(after).toHaveLength(1);
    expect(after[0]).toMatchObject({ ...expectedBertoRow('Main roaster'), id: stored.id });
  });

  // Device ID 0 is the catalogue's own value on these: S7 rows, a serial placeholder, the simulation preset.
  it.each([
    { what: 'an S7 model', brand: 'Brambati', model: 'PLC' },
    { what: 'a model with a slave-0 placeholder', brand: 'Mill City Roasters', model: 'Phidget_&_Delta_controls_(port_on_the_right)_C' },
    { what: 'the simulation preset', brand: 'simulation', model: null },
  ])('saves $what with device ID 0 and reads it back unchanged after a reload', async ({ brand, model }) => {
    const page = web.page;
    await openMachinesPage(page);
    await page.locator('button[name=newMachine]').click();
    const box = dialog(page);
    await box.locator('input[name=name]').fill('Zero');
    await box.locator('select[name=brand]').selectOption(brand);
    if (model) await box.locator('select[name=model]').selectOption(model);
    expect(await box.locator('input[name="bt.slaveId"]').inputValue()).toBe('0');
    await box.locator('button[type=submit]').click();
    await box.waitFor({ state: 'detached' });
    await expect.poll(() => toasts(page)).toContain('로스터 머신이 등록되었습니다.');

    const chosen = chooseBrand(newMachineForm(), brand);
    const expected = rowFromForm({ ...(model ? chooseModel(chooseBrand(chosen, brand), brand, model) : chosen), name: 'Zero' });
    const [stored] = await machines();
    expect(stored).toMatchObject({ ...expected, user_id: user.id });
    expect((stored.bt_settings as { slaveId: number }).slaveId).toBe(0);

    await page.reload();
    await card(page, 'Zero').locator('button[name=edit]').click();
    expect(await box.locator('input[name="bt.slaveId"]').inputValue()).toBe('0');
    await box.locator('button[type=submit]').click();
    await box.waitFor({ state: 'detached' });
    await expect.poll(() => toasts(page)).toContain('로스터 머신이 수정되었습니다.');
    const [again] = await machines();
    expect(again).toEqual(stored);
  });

  it('adds machines through quick-add, refuses a blank or repeated name, and selects each new one', async () => {
    const page = web.page;
    await openMachinesPage(page);
    const box = dialog(page);
    await page.locator('button[name=quickAdd]').click();
    expect(await box.getByRole('heading').textContent()).toBe('새 로스터 추가');
    await box.locator('button[type=submit]').click();
    await expect.poll(() => box.locator('.form-error').textContent()).toBe('로스터 이름을 입력해주세요.');

    await box.locator('input[name=name]').fill('Sim');
    await box.locator('button[type=submit]').click();
    await box.waitFor({ state: 'detached' });
    await expect.poll(() => toasts(page)).toContain("'Sim' 로스터가 등록됐어요. 지금 바로 로스팅을 시작해보세요.");
    const [sim] = await machines();
    expect(sim).toMatchObject({ name: 'Sim', preset: 'simulation', connection_type: 'serial', stop_bits: 2, bt_enabled: true, gas_enabled: false });
    expect(await card(page, 'Sim').getAttribute('data-active')).toBe('true');
    expect(await page.evaluate(() => [localStorage.getItem('activeRoasterId'), localStorage.getItem('liveMonitorMachineId')])).toEqual([sim.id, sim.id]);

    await page.locator('button[name=quickAdd]').click();
    await box.locator('input[name=name]').fill(' SIM ');
    await box.locator('button[type=submit]').click();
    await expect.poll(() => box.locator('.form-error').textContent()).toBe('같은 이름의 로스터가 이미 있습니다. 다른 이름을 사용해주세요.');
    await box.locator('input[name=name]').fill('Custom');
    await box.locator('select[name=preset]').selectOption('custom');
    await box.locator('input[name="bt.slaveId"]').fill('5');
    await box.locator('select[name=baudRate]').selectOption('19200');
    await box.locator('button[type=submit]').click();
    await box.waitFor({ state: 'detached' });
    await expect.poll(() => toasts(page)).toContain("'Custom' 로스터가 등록됐어요. 아래 연결 버튼을 눌러 로스팅을 시작해보세요.");
    const custom = (await machines())[1];
    expect(custom).toMatchObject({
      name: 'Custom', preset: 'custom', baud_rate: 19200,
      bt_settings: { slaveId: 5, functionCode: 4, address: 1000, dataType: 'int', scaleFactor: 0.1 },
    });
    expect(await page.locator('li[data-active=true] [data-field=name]').allTextContents()).toEqual(['Custom']);
  });

  it('keeps a machine another session already deleted in the list with the no-permission message', async () => {
    const base = rowFromForm({ ...newMachineForm(), name: 'x' });
    const gone = await rest.insert<StoredMachine>('roaster_machines', { ...base, name: 'Gone', user_id: user.id });
    await rest.insert<StoredMachine>('roaster_machines', { ...base, name: 'Kept', user_id: user.id });
    const page = web.page;
    await openMachinesPage(page);
    await card(page, 'Gone').waitFor();
    expect(await rest.remove('roaster_machines', `id=eq.${gone.id}`)).toBe(1);

    await card(page, 'Gone').locator('button[name=delete]').click();
    await expect.poll(() => toasts(page)).toContain('삭제할 수 없습니다. 권한이 없거나 이미 삭제된 머신입니다.');
    expect(confirms).toEqual(['정말로 이 로스터 머신을 삭제하시겠습니까?']);
    expect(await page.locator('li[data-machine] [data-field=name]').allTextContents()).toEqual(['Kept', 'Gone']);

    // A delete the service carries out takes the card away.
    await card(page, 'Kept').locator('button[name=delete]').click();
    await card(page, 'Kept').waitFor({ state: 'detached' });
    expect(await machines()).toEqual([]);
  });
});

describe('English edition', () => {
  it('shows the page, the dialogs and their messages in English', async () => {
    const page = web.page;
    acceptDialogs(page);
    await signInThroughForm(page, baseUrl, user.email, user.password, { path: '/en/login?next=%2Fdev%2Fmachines' });
    await page.getByRole('heading', { name: 'Roasting machines', level: 1 }).waitFor();
    await page.locator('button[name=newMachine]').click();
    const box = dialog(page);
    expect(await box.getByRole('heading').textContent()).toBe('Register a roasting machine');
    expect(await box.locator('select[name=brand] option').first().textContent()).toBe('Simulation (for testing)');
    await box.locator('button[type=submit]').click();
    await expect.poll(() => toasts(page)).toContain('Please enter an alias.');
    await box.locator('input[name=name]').fill('Light');
    await box.locator('select[name=brand]').selectOption('Giesen');
    await box.locator('button[type=submit]').click();
    await expect.poll(() => toasts(page)).toContain('The roaster machine was registered.');
    await card(page, 'Light').waitFor();

    await page.locator('button[name=quickAdd]').click();
    await box.locator('input[name=name]').fill('light');
    await box.locator('button[type=submit]').click();
    await expect.poll(() => box.locator('.form-error').textContent()).toBe('A roaster with this name already exists. Please use another name.');
  });
});

describe('the form refuses in its own words, not the browser bubble', () => {
  it.each([
    {
      locale: 'ko', heading: '로스팅 머신',
      texts: ['BT (원두 온도): 장치 ID는 0–255 사이의 정수여야 합니다.', '로스터 IP 주소를 입력해주세요.'],
    },
    {
      locale: 'en', heading: 'Roasting machines',
      texts: ['BT (bean temperature): the device ID must be a whole number from 0 to 255.', "Enter the roaster's IP address."],
    },
  ])('a device ID of 300 and a model without an address ($locale)', async ({ locale, heading, texts }) => {
    const page = web.page;
    acceptDialogs(page);
    await signInThroughForm(page, baseUrl, user.email, user.password, { path: `/${locale}/login?next=%2Fdev%2Fmachines` });
    await page.getByRole('heading', { name: heading, level: 1 }).waitFor();
    await page.locator('button[name=newMachine]').click();
    const box = dialog(page);
    await box.locator('input[name=name]').fill('Neo');
    await box.locator('select[name=brand]').selectOption('Neuhaus Neotec');
    await box.locator('select[name=model]').selectOption('Neoroast');
    expect(await box.locator('input[name=roasterIp]').inputValue()).toBe('');
    await box.locator('input[name="bt.slaveId"]').fill('300');
    await box.locator('button[type=submit]').click();
    await expect.poll(() => box.getByRole('alert').locator('li').allTextContents()).toEqual(texts);
    expect(await machines()).toEqual([]);
    await dialogShots(page, `machine-dialog-errors-${locale}`);

    await box.locator('input[name="bt.slaveId"]').fill('0');
    await box.locator('input[name=roasterIp]').fill('10.0.0.7');
    await box.locator('button[type=submit]').click();
    await box.waitFor({ state: 'detached' });
    const [stored] = await machines();
    expect(stored).toMatchObject({ catalog_model: 'Neoroast', giesen_settings: { roasterIp: '10.0.0.7' }, bt_settings: { slaveId: 0 } });
  });
});

// Set CREMA_SCREENSHOTS to a folder to keep pictures of the dialog in both themes.
async function dialogShots(page: Page, name: string) {
  const folder = process.env.CREMA_SCREENSHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  for (const theme of ['light', 'dark']) {
    await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), theme === 'dark');
    await dialog(page).screenshot({ path: join(folder, `${name}-${theme}.png`) });
  }
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
}

describe('browser port selection in the machine dialog', () => {
  let sim: Awaited<ReturnType<typeof startRoasterSim>>;
  let link: FakeSerialLink;

  beforeEach(async () => {
    sim = await startRoasterSim(['--brand', 'Berto', '--model', 'Autonics_Control']);
    await sim.command('set bt 187.4');
    // The stand-in has to be in place before the page's first script runs.
    await web.page.close();
    link = await installWebSerialOverPty(web.context, () => sim.pty);
    web.page = await web.context.newPage();
  });
  afterEach(async () => {
    await web.context?.close();
    link?.close();
    await sim?.stop();
  });

  it('saves the tried setup under roasterConfig, reports a silent roaster, then confirms one that answers', async () => {
    const page = web.page;
    await openMachinesPage(page);
    await page.locator('button[name=newMachine]').click();
    const box = dialog(page);
    await chooseBerto(page, 'USB');
    expect(await box.getByTestId('chosen-port').textContent()).toBe('포트를 선택해주세요');

    await sim.command('silence on');
    await box.locator('button[name=selectPort]').click();
    await expect.poll(() => box.getByTestId('port-status').textContent(), { timeout: 15_000 }).toBe('로스터를 찾을 수 없습니다');
    expect(await box.getByTestId('chosen-port').textContent()).toBe('FTDI FT232R (FTDI FT232R chip)');
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('roasterConfig')))!)).toEqual({
      baudRate: 9600, dataBits: 8, stopBits: 2, parity: 'none', samplingInterval: 1000,
      bt: { slaveId: 1, functionCode: 4, address: 1000, dataType: 'int', scaleFactor: 0.1 },
    });
    expect(link.opens).toEqual([{ baudRate: 9600, dataBits: 8, stopBits: 2, parity: 'none' }]);

    await sim.command('silence off');
    await box.locator('button[name=selectPort]').click();
    await expect.poll(() => box.getByTestId('port-status').textContent(), { timeout: 15_000 }).toBe('로스터 연결 확인됨');
    // The link opened for the first try is kept.
    expect(link.opens).toHaveLength(1);
    const events = sql(db, `select string_agg(event || ':' || (params->>'path'), ',' order by created_at) from public.diagnostic_events where user_id = :'id'`, { id: user.id });
    // The page writes these rows without waiting for each other, so their times may come in either order.
    expect(events.split(',')).toEqual(expect.arrayContaining(['connect_attempt_started:web_serial', 'connect_succeeded:web_serial']));

    await box.locator('button[type=submit]').click();
    await box.waitFor({ state: 'detached' });
    const [stored] = await machines();
    expect(stored).toMatchObject({ name: 'USB', serial_port: 'FTDI FT232R (FTDI FT232R chip)', catalog_model: 'Autonics_Control' });
  });
});
