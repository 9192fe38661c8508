// Lets the same page script run in the desktop host and in a browser: opening outside links, saving files into
// Downloads, and authenticated calls to the web site's own API. Loaded lazily by the screens that need it.
import { accessToken } from './cloud';
import { WEB_URL } from './config';
import { desktopHost, isDesktopHost } from './desktop-host';

export { isDesktopHost, WEB_URL };

export async function openExternal(url: string): Promise<void> {
  const host = desktopHost();
  if (host) {
    try {
      await host.invoke('host_open_url', { url });
      return;
    } catch (error) {
      console.error('[desktop] openExternal 실패:', error);
    }
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

function percentDecoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

function base64ToBytes(base64: string): Uint8Array {
  const binary = atob(percentDecoded(base64).replace(/\s+/g, ''));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  // In slices: String.fromCharCode with a whole large file would overflow the argument limit.
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// A base64 data URL gives its bytes; any other data URL its percent-decoded text as UTF-8; plain text as UTF-8.
export async function fileBytes(data: Blob | string): Promise<Uint8Array> {
  if (typeof data !== 'string') return new Uint8Array(await data.arrayBuffer());
  const dataUrl = /^data:([^,]*),(.*)$/s.exec(data);
  if (!dataUrl) return new TextEncoder().encode(data);
  const isBase64 = dataUrl[1].split(';').some((part) => part.trim().toLowerCase() === 'base64');
  return isBase64 ? base64ToBytes(dataUrl[2]) : new TextEncoder().encode(percentDecoded(dataUrl[2]));
}

const TYPES_BY_EXTENSION: Readonly<Record<string, string>> = {
  csv: 'text/csv;charset=utf-8',
  pdf: 'application/pdf',
  json: 'application/json',
  txt: 'text/plain;charset=utf-8',
  png: 'image/png',
};

// The content type a browser download carries: the blob's or data URL's own, else the file name's.
export function contentTypeOf(data: Blob | string, fileName: string): string {
  if (typeof data !== 'string' && data.type) return data.type;
  const dataUrl = typeof data === 'string' ? /^data:([^,;]+)[^,]*,/.exec(data) : null;
  if (dataUrl) return dataUrl[1];
  const extension = /\.([a-z0-9]+)$/i.exec(fileName)?.[1].toLowerCase() ?? '';
  return TYPES_BY_EXTENSION[extension] ?? 'application/octet-stream';
}

// Saves into the Downloads folder in the desktop host (answer "Downloads/<name>"), or triggers a browser
// download (answer ""). Errors reach the caller, which shows its own failure text.
export async function saveFile(data: Blob | string, fileName: string): Promise<string> {
  const bytes = await fileBytes(data);
  const host = desktopHost();
  if (host) {
    await host.invoke('host_write_file', { base: 'downloads', path: fileName, data: bytesToBase64(bytes) });
    return `Downloads/${fileName}`;
  }
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: contentTypeOf(data, fileName) }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  return '';
}

export function notifySaved(path: string): void {
  if (!path) return;
  const korean = document.documentElement.lang !== 'en';
  window.alert(korean ? `다운로드 폴더에 저장했습니다: ${path}` : `Saved to your Downloads folder: ${path}`);
}

// A request to the web site's own API. The desktop host sends it to WEB_URL with the session's bearer token; a
// browser sends it to its own origin, where the session cookie carries the sign-in.
export async function authedFetch(path: string, init: RequestInit = {}): Promise<Response> {
  const route = path.startsWith('/') ? path : `/${path}`;
  if (!isDesktopHost()) return fetch(route, { ...init, credentials: 'include' });
  const headers = new Headers(init.headers);
  const token = await accessToken();
  if (token) headers.set('Authorization', `Bearer ${token}`);
  return fetch(`${WEB_URL}${route}`, { ...init, headers, credentials: 'include' });
}
