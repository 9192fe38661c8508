// A QR code as a PNG data URL, black on white, drawn at the given pixel size. The library loads on first use.

export async function qrCodeDataUrl(text: string, sizePx: number): Promise<string> {
  const { toDataURL } = await import('qrcode');
  // A one-module quiet zone: at label size every pixel is needed for the modules, and the label is white around it.
  return toDataURL(text, { width: sizePx, margin: 1, errorCorrectionLevel: 'M', color: { dark: '#000000', light: '#ffffff' } });
}
