// Prints a long-lived API key for crema-cloud: an HS256 token {"role","iss","iat","exp"} signed with the secret file.
// Usage: node api-key.mjs <anon|service_role> <secret file>
import { createHmac } from 'node:crypto';
import { readFileSync } from 'node:fs';

const [role, secretFile] = process.argv.slice(2);
if (!['anon', 'service_role'].includes(role) || !secretFile) {
  console.error('usage: api-key.mjs <anon|service_role> <secret file>');
  process.exit(2);
}
const secret = readFileSync(secretFile, 'utf8').trimEnd();
const now = Math.floor(Date.now() / 1000);
const part = (value) => Buffer.from(JSON.stringify(value)).toString('base64url');
const body = `${part({ alg: 'HS256', typ: 'JWT' })}.${part({ role, iss: 'crema-cloud', iat: now, exp: now + 10 * 365 * 86400 })}`;
const signature = createHmac('sha256', secret).update(body).digest('base64url');
process.stdout.write(`${body}.${signature}\n`);
