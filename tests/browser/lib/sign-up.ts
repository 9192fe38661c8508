// Accounts made straight through the service's sign-up call, for tests that start signed up.
import { randomUUID } from 'node:crypto';

export interface TestUser {
  id: string;
  email: string;
  password: string;
}

export function uniqueEmail(label: string): string {
  return `${label}-${randomUUID().slice(0, 8)}@test.local`;
}

export async function signUpUser(
  service: { url: string; anonKey: string },
  label: string,
  metadata: Record<string, string> = { name: '김로스터' },
): Promise<TestUser> {
  const email = uniqueEmail(label);
  const password = 'correct-horse-9';
  const response = await fetch(`${service.url}/auth/v1/signup`, {
    method: 'POST',
    headers: { apikey: service.anonKey, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password, data: metadata }),
  });
  const body = (await response.json()) as { user?: { id: string }; msg?: string };
  if (!response.ok || !body.user) throw new Error(`sign-up of ${email} failed: ${response.status} ${JSON.stringify(body)}`);
  return { id: body.user.id, email, password };
}
