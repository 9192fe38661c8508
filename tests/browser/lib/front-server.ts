// Stands in for crema-cloud's own static hosting while its accounts part runs as a separate development server:
// serves the built site the way crema-cloud does (path, path.html, path/index.html, else /index.html) and passes
// /rest/v1, /auth/v1, /storage/v1 and /api through to the service, so the page sees one origin as in production.
import { createReadStream, statSync } from 'node:fs';
import { createServer, request, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';

const SERVICE_PREFIXES = ['/rest/v1/', '/auth/v1/', '/storage/v1/', '/api/'];
const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

function siteFile(root: string, urlPath: string): string {
  const clean = normalize(decodeURIComponent(urlPath.split(/[?#]/)[0])).replace(/^[/\\]+|[/\\]+$/g, '');
  if (clean.split(sep).includes('..')) return join(root, 'index.html');
  for (const candidate of clean ? [clean, `${clean}.html`, join(clean, 'index.html')] : []) {
    const file = join(root, candidate);
    try {
      if (statSync(file).isFile()) return file;
    } catch {
      // try the next form
    }
  }
  return join(root, 'index.html');
}

function serveFile(root: string, req: IncomingMessage, res: ServerResponse) {
  const file = siteFile(root, req.url ?? '/');
  res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
  if (req.method === 'HEAD') return res.end();
  createReadStream(file).pipe(res);
}

function passThrough(servicePort: number, req: IncomingMessage, res: ServerResponse) {
  const upstream = request(
    { host: '127.0.0.1', port: servicePort, method: req.method, path: req.url, headers: req.headers },
    (answer) => {
      res.writeHead(answer.statusCode ?? 502, answer.headers);
      answer.pipe(res);
    },
  );
  upstream.on('error', () => {
    if (!res.headersSent) res.writeHead(502);
    res.end();
  });
  req.pipe(upstream);
}

export function startFrontServer(root: string, port: number, servicePort: number): Promise<Server> {
  const server = createServer((req, res) => {
    const path = req.url ?? '/';
    if (SERVICE_PREFIXES.some((prefix) => path.startsWith(prefix))) passThrough(servicePort, req, res);
    else serveFile(root, req, res);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}
