// Reads the service's outgoing mail as the mail relay would: the body is sealed with ChaCha20-Poly1305 under
// HMAC-SHA256(secret, "crema mail outbox v1"), stored as nonce (12) ‖ ciphertext ‖ tag (16).
import { createDecipheriv, createHmac } from 'node:crypto';
import { type Database, sql } from '../../lib/cluster.mjs';

export function unseal(sealed: Buffer, secret: string): string {
  const key = createHmac('sha256', secret).update('crema mail outbox v1').digest();
  const nonce = sealed.subarray(0, 12);
  const tag = sealed.subarray(sealed.length - 16);
  const decipher = createDecipheriv('chacha20-poly1305', key, nonce, { authTagLength: 16 });
  decipher.setAuthTag(tag);
  return Buffer.concat([decipher.update(sealed.subarray(12, sealed.length - 16)), decipher.final()]).toString('utf8');
}

export function lastMailTo(db: Database, recipient: string, secret: string): string {
  const hex = sql(db, `select encode(body_sealed, 'hex') from auth.mail_outbox where recipient = :'to' order by id desc limit 1`,
    { to: recipient });
  if (!hex) throw new Error(`no mail to ${recipient}`);
  return unseal(Buffer.from(hex, 'hex'), secret);
}
