import { describe, expect, it } from 'vitest';
import { qrCodeDataUrl } from './qr-code';

// Width and height from the PNG's header chunk.
function pngSize(dataUrl: string): [number, number] {
  const bytes = Buffer.from(dataUrl.replace(/^data:image\/png;base64,/, ''), 'base64');
  expect(bytes.subarray(1, 4).toString('latin1')).toBe('PNG');
  expect(bytes.subarray(12, 16).toString('latin1')).toBe('IHDR');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

describe('QR code image', () => {
  it.each([
    ['the label size', 'http://127.0.0.1:5173', 72],
    ['the share dialog size', 'https://crema.example/ko/community/profile?id=0b6f7f0e-8a43-4c8e-9d7e-6f1a2b3c4d5e', 200],
  ])('a PNG of exactly %s', async (_case, text, size) => {
    const url = await qrCodeDataUrl(text, size);
    expect(url.startsWith('data:image/png;base64,')).toBe(true);
    expect(pngSize(url)).toEqual([size, size]);
  });

  it('different addresses give different codes', async () => {
    expect(await qrCodeDataUrl('http://127.0.0.1:1', 72)).not.toBe(await qrCodeDataUrl('http://127.0.0.1:2', 72));
  });
});
