// Users of this run's service, at the address and with the key the suite's set-up provides.
import { inject } from 'vitest';
import { signUpUser, type TestUser } from './sign-up';

export { type TestUser, uniqueEmail } from './sign-up';

export function createUser(label: string, metadata?: Record<string, string>): Promise<TestUser> {
  return signUpUser({ url: inject('baseUrl'), anonKey: inject('anonKey') }, label, metadata);
}
