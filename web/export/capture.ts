// Saving one element of the page as a picture: captured on white at N times its size, written as a JPEG or as a
// one-page PDF the size of the element. The capture and PDF libraries load on first use, not with the screen.
import { saveFile } from '../frame/desktop';

export type ExportStage = 'capture' | 'jpg' | 'pdf';
export type PdfOrientation = 'portrait' | 'landscape';

const JPEG_QUALITY = 0.95;

const FAILURE_KEYS = {
  capture: 'export.captureFailed',
  jpg: 'export.jpgFailed',
  pdf: 'export.pdfFailed',
} as const satisfies Record<ExportStage, string>;

export function exportFailureKey(stage: ExportStage): (typeof FAILURE_KEYS)[ExportStage] {
  return FAILURE_KEYS[stage];
}

export class ExportError extends Error {
  readonly stage: ExportStage;
  // What went wrong underneath, short enough for a message: the error's own text, else its name.
  readonly reason: string;

  constructor(stage: ExportStage, cause: unknown) {
    const reason = cause instanceof Error ? cause.message || cause.name : String(cause ?? '') || 'EXPORT_ERROR';
    super(`${stage} failed: ${reason}`, { cause });
    this.name = 'ExportError';
    this.stage = stage;
    this.reason = reason || 'EXPORT_ERROR';
  }
}

async function atStage<T>(stage: ExportStage, step: () => Promise<T> | T): Promise<T> {
  try {
    return await step();
  } catch (error) {
    throw error instanceof ExportError ? error : new ExportError(stage, error);
  }
}

export interface CapturedImage {
  // A JPEG data URL.
  dataUrl: string;
  // Pixels of the capture: the element's CSS size × scale.
  width: number;
  height: number;
  scale: number;
}

// `encoding` names the stage a failed JPEG encoding is reported as: the export the image is made for.
export function captureElement(element: HTMLElement, scale: number, encoding: 'jpg' | 'pdf' = 'jpg'): Promise<CapturedImage> {
  return atStage('capture', async () => {
    // Text drawn before its font arrives would be captured in the fallback face.
    await document.fonts?.ready;
    const { default: html2canvas } = await import('html2canvas');
    const canvas = await html2canvas(element, { scale, backgroundColor: '#ffffff', logging: false, useCORS: true });
    const dataUrl = await atStage(encoding, () => {
      const url = canvas.toDataURL('image/jpeg', JPEG_QUALITY);
      if (!url.startsWith('data:image/jpeg')) throw new Error('the browser made no JPEG');
      return url;
    });
    return { dataUrl, width: canvas.width, height: canvas.height, scale };
  });
}

// One page of the element's own size (capture pixels ÷ scale, in points) holding the image. When the orientation
// asked for does not fit the image's shape, the page takes the orientation and the image is fitted and centred.
export function imagePdf(image: CapturedImage, orientation: PdfOrientation): Promise<Blob> {
  return atStage('pdf', async () => {
    const { jsPDF } = await import('jspdf');
    const width = image.width / image.scale;
    const height = image.height / image.scale;
    const pdf = new jsPDF({ orientation, unit: 'pt', format: [width, height], compress: false });
    const pageWidth = pdf.internal.pageSize.getWidth();
    const pageHeight = pdf.internal.pageSize.getHeight();
    const fit = Math.min(pageWidth / width, pageHeight / height);
    const [w, h] = [width * fit, height * fit];
    pdf.addImage(image.dataUrl, 'JPEG', (pageWidth - w) / 2, (pageHeight - h) / 2, w, h);
    return pdf.output('blob');
  });
}

// Each answers saveFile's path: "Downloads/<name>" in the desktop app, "" after a browser download.
export async function exportElementJpg(element: HTMLElement, baseName: string, scale = 2): Promise<string> {
  const image = await captureElement(element, scale);
  return atStage('jpg', () => saveFile(image.dataUrl, `${baseName}.jpg`));
}

export async function exportElementPdf(
  element: HTMLElement,
  baseName: string,
  options: { scale?: number; orientation: PdfOrientation },
): Promise<string> {
  const image = await captureElement(element, options.scale ?? 2, 'pdf');
  const pdf = await imagePdf(image, options.orientation);
  return atStage('pdf', () => saveFile(pdf, `${baseName}.pdf`));
}
