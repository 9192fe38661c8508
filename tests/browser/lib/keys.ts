// Signing keys of the run: a fresh secret and the anon key made with it, in the service's own format.
import { createHmac, randomBytes } from 'node:crypto';

const b64url = (data: string | Buffer) => Buffer.from(data).toString('base64url');

export function newSecret(): string {
  return randomBytes(48).toString('base64url');
}

export function anonKey(secret: string): string {
  const now = Math.floor(Date.now() / 1000);
  const input = `${b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }))}.${b64url(
    JSON.stringify({ role: 'anon', iss: 'crema-cloud', iat: now, exp: now + 3600 * 24 }),
  )}`;
  return `${input}.${createHmac('sha256', secret).update(input).digest('base64url')}`;
}
