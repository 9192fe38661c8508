import { describe, expect, it } from 'vitest';
import { CATALOGS, lookup } from '../../frame/messages';
import { TROUBLE_FOOTER, troubleContent, troubleSystem } from './connect-trouble';

const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36';
const WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36';
const LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36';
const IPAD = 'Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1';

describe('connection-trouble notice', () => {
  it.each([
    [MAC, 'mac'],
    [WINDOWS, 'windows'],
    [LINUX, 'other'],
    [IPAD, 'other'],
  ])('names the system of %s', (ua, system) => {
    expect(troubleSystem(ua)).toBe(system);
  });

  it.each([
    ['no_port', 'mac', ['no_port.causes.mac.1', 'no_port.causes.mac.2', 'no_port.causes.mac.3'], false],
    ['no_port', 'windows', ['no_port.causes.windows.1', 'no_port.causes.windows.2', 'no_port.causes.windows.3'], true],
    ['failed', 'other', ['failed.causes.1', 'failed.causes.2', 'failed.causes.3', 'failed.driver.other'], false],
    ['failed', 'windows', ['failed.causes.1', 'failed.causes.2', 'failed.causes.3', 'failed.driver.windows'], false],
    ['no_data', 'mac', ['no_data.causes.1', 'no_data.causes.2', 'no_data.causes.3', 'no_data.causes.4'], false],
  ] as const)('%s on %s lists its causes', (kind, system, causes, driver) => {
    const content = troubleContent(kind, system);
    expect(content.causes).toEqual(causes.map((c) => `roasting.connectTrouble.${c}`));
    expect(content.ftdiDriver).toBe(driver);
  });

  it('finds every text in both catalogues', () => {
    const keys: string[] = [...Object.values(TROUBLE_FOOTER)];
    for (const kind of ['no_port', 'failed', 'no_data'] as const) {
      for (const system of ['mac', 'windows', 'other'] as const) {
        const content = troubleContent(kind, system);
        keys.push(content.title, content.lead, ...content.causes);
      }
    }
    for (const locale of ['ko', 'en'] as const) {
      expect(keys.filter((key) => lookup(CATALOGS[locale], key) === undefined)).toEqual([]);
    }
    expect(lookup(CATALOGS.ko, TROUBLE_FOOTER.lead)).toBe(
      '그래도 안 되면 — 오늘 로스팅부터 먼저 기록하세요. 연결은 저희가 도와드리겠습니다.',
    );
  });
});
