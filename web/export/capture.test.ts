import { describe, expect, it } from 'vitest';
import { ExportError, exportFailureKey, imagePdf, type CapturedImage } from './capture';

// A 1×1 JPEG: the PDF only embeds it, at whatever size it is placed.
const JPEG =
  'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////////////////' +
  '////////////////////////////////wgALCAABAAEBAREA/8QAFBABAAAAAAAAAAAAAAAAAAAAAP/aAAgBAQABPxA=';

const image = (width: number, height: number, scale: number): CapturedImage => ({ dataUrl: JPEG, width, height, scale });

async function pageOf(pdf: Blob) {
  const text = new TextDecoder('latin1').decode(await pdf.arrayBuffer());
  const boxes = [...text.matchAll(/\/MediaBox \[0 0 ([\d.]+) ([\d.]+)\]/g)].map((m) => [Number(m[1]), Number(m[2])]);
  // The image's placement: "w 0 0 h x y cm" before it is drawn.
  const placed = /([\d.]+) 0 0 ([\d.]+) ([\d.]+) ([\d.]+) cm\s*\/I\d+ Do/.exec(text)?.slice(1).map(Number);
  return { boxes, placed, text };
}

describe('element picture as a PDF', () => {
  it.each([
    ['a landscape chart at scale 2', image(2400, 1000, 2), 'landscape', [1200, 500], [1200, 500, 0, 0]],
    ['a portrait label at scale 3', image(900, 1500, 3), 'portrait', [300, 500], [300, 500, 0, 0]],
    ['odd pixel counts keep their fraction', image(1001, 601, 2), 'landscape', [500.5, 300.5], [500.5, 300.5, 0, 0]],
    // A tall element asked for as landscape: the page turns, the picture is fitted and centred, not stretched.
    ['a tall element on a landscape page', image(400, 800, 2), 'landscape', [400, 200], [100, 200, 150, 0]],
  ] as const)('%s: one page of the capture ÷ scale holding the image', async (_case, captured, orientation, box, placement) => {
    const { boxes, placed, text } = await pageOf(await imagePdf(captured, orientation));
    expect(boxes).toEqual([box]);
    expect(text).toContain('/DCTDecode');
    expect(placed).toEqual(placement);
  });

  it('a broken image fails at the PDF stage with its reason', async () => {
    const failure = await imagePdf({ ...image(10, 10, 2), dataUrl: '' }, 'portrait').catch((e) => e);
    expect(failure).toBeInstanceOf(ExportError);
    expect(failure).toMatchObject({ stage: 'pdf' });
    expect((failure as ExportError).reason).not.toBe('');
  });
});

describe('export failures', () => {
  it.each([
    ['capture', 'export.captureFailed'],
    ['jpg', 'export.jpgFailed'],
    ['pdf', 'export.pdfFailed'],
  ] as const)('stage %s reads %s', (stage, key) => {
    expect(exportFailureKey(stage)).toBe(key);
  });

  it.each([
    ['the error text', new Error('Tainted canvases may not be exported'), 'Tainted canvases may not be exported'],
    ['the error name when it has no text', new DOMException('', 'SecurityError'), 'SecurityError'],
    ['a thrown text', 'out of memory', 'out of memory'],
    ['nothing at all', undefined, 'EXPORT_ERROR'],
  ])('the reason is %s', (_case, cause, reason) => {
    expect(new ExportError('capture', cause).reason).toBe(reason);
  });
});
