// The product edition (what `./crema run` and the package serve) leaves the developer pages out: their routes
// answer with the not-found page, while the test edition this suite runs against has them. /ble-test is a
// product page and stays.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { pagePerTest } from './lib/browser';
import { startService, type Service } from './lib/service';
import { buildSite } from '../lib/site.mjs';

const testEditionUrl = inject('baseUrl');
const web = pagePerTest({ locale: 'ko-KR' });

const work = mkdtempSync(join(tmpdir(), 'crema-product-'));
let product: Service;

beforeAll(async () => {
  const secretFile = join(work, 'jwt-secret');
  writeFileSync(secretFile, `${inject('secret')}\n`, { mode: 0o600 });
  const site = join(work, 'site');
  buildSite(site, { anonKey: inject('anonKey'), edition: 'product' });
  product = await startService({ db: inject('db'), secretFile, site });
});

afterAll(async () => {
  await product?.stop();
  rmSync(work, { recursive: true, force: true });
});

const heading = () => web.page.getByRole('heading', { level: 1 }).textContent();

describe('developer pages in the product edition', () => {
  it.each([
    ['/ko/dev/roaster', '페이지를 찾을 수 없습니다'],
    ['/en/dev/live-chart', 'Page not found'],
  ])('%s answers with the not-found page', async (path, notFound) => {
    await web.page.goto(`${product.url}${path}`);
    await expect.poll(heading).toBe(notFound);
    expect(await web.page.evaluate(() => '__cremaRoasterBench' in window || '__cremaLiveChart' in window)).toBe(false);
  });

  it('keeps the Bluetooth diagnostic page', async () => {
    await web.page.goto(`${product.url}/ko/ble-test`);
    await expect.poll(heading).toBe('BLE 로스터기 진단 (Web Bluetooth)');
  });

  it('the test edition has the roaster bench on the same route', async () => {
    await web.page.goto(`${testEditionUrl}/ko/dev/roaster`);
    await expect.poll(() => web.page.evaluate(() => '__cremaRoasterBench' in window)).toBe(true);
  });
});
