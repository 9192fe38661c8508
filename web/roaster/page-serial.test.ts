// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';

import { getSimpleSerial } from './page-serial';

describe('the page session link', () => {
  it('is one SimpleSerial for every screen that asks', () => {
    expect(getSimpleSerial()).toBe(getSimpleSerial());
  });

  it('has no transport in a browser without Web Serial or the desktop host', async () => {
    await expect(getSimpleSerial().listSerialPorts()).rejects.toThrow('시리얼 포트를 지원하지 않는 환경입니다');
  });

  it('sees a Web Serial port list once the browser offers one', async () => {
    Object.defineProperty(navigator, 'serial', { value: { getPorts: async () => [], requestPort: async () => null }, configurable: true });
    try {
      expect(await getSimpleSerial().listSerialPorts()).toEqual(['브라우저에서 포트 선택 필요']);
    } finally {
      delete (navigator as { serial?: unknown }).serial;
    }
  });
});
