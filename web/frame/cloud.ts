// The page's one cloud client. Its getUser answers the locally stored session's user when the cloud cannot be
// reached, so screens keep working offline; everything else is the client as it comes.
import { createClient as createSupabaseClient, type SupabaseClient, type User } from '@supabase/supabase-js';
import { AUTH_STORAGE_KEY, authSessionStore, parseStoredSession, type CookieJar } from './auth-session-store';
import { ANON_KEY, CLOUD_URL } from './config';
import { isDesktopHost } from './desktop-host';
import { guardedLocalStorage, type KeyValueStore } from './storage';
import { isTransientAuthError } from './transient-error';

let client: SupabaseClient | null = null;

function browserCookieJar(): CookieJar {
  return {
    secure: window.location.protocol === 'https:',
    write: (cookie) => {
      try {
        document.cookie = cookie;
      } catch {
        // Cookies refused: /api calls then simply go without the session.
      }
    },
  };
}

export function storedUser(storage: KeyValueStore = guardedLocalStorage): User | null {
  const session = parseStoredSession(storage.getItem(AUTH_STORAGE_KEY));
  return (session?.user as User | undefined) ?? null;
}

export type UserCheck =
  | { state: 'authenticated'; user: User }
  | { state: 'offline'; user: User }
  | { state: 'signed-out'; user: null };

type GetUser = SupabaseClient['auth']['getUser'];

// Asks the cloud for the user; a transient failure answers the stored session's user instead.
export async function checkUser(getUser: GetUser, stored: () => User | null): Promise<UserCheck> {
  let answer: Awaited<ReturnType<GetUser>>;
  try {
    answer = await getUser();
  } catch (error) {
    const user = stored();
    if (user && isTransientAuthError(error as Error)) return { state: 'offline', user };
    return { state: 'signed-out', user: null };
  }
  if (answer.data.user) return { state: 'authenticated', user: answer.data.user };
  if (isTransientAuthError(answer.error)) {
    const user = stored();
    if (user) return { state: 'offline', user };
  }
  return { state: 'signed-out', user: null };
}

const originalGetUser = new WeakMap<SupabaseClient, GetUser>();

export function createClient(): SupabaseClient {
  if (client) return client;
  const storage = authSessionStore(guardedLocalStorage, isDesktopHost() ? null : browserCookieJar());
  // A build without a key still gets a client: its calls are refused by the service and shown as errors.
  if (!ANON_KEY) console.error('[cloud] VITE_CREMA_ANON_KEY was not set when this page was built');
  const created = createSupabaseClient(CLOUD_URL, ANON_KEY || 'missing-anon-key', {
    auth: { storageKey: AUTH_STORAGE_KEY, storage, persistSession: true, autoRefreshToken: true, detectSessionInUrl: true },
  });
  const getUser = created.auth.getUser.bind(created.auth);
  originalGetUser.set(created, getUser);
  created.auth.getUser = (async (jwt?: string) => {
    const answer = await getUser(jwt);
    if (answer.data.user || !isTransientAuthError(answer.error)) return answer;
    const user = storedUser();
    return user ? { data: { user }, error: null } : answer;
  }) as GetUser;
  storage.syncCookie();
  client = created;
  return created;
}

// The cloud's own answer about the user, told apart from the offline fallback.
export function currentUserCheck(): Promise<UserCheck> {
  const cloud = createClient();
  return checkUser(originalGetUser.get(cloud) ?? cloud.auth.getUser, () => storedUser());
}

export async function accessToken(): Promise<string | null> {
  const { data } = await createClient().auth.getSession();
  return data.session?.access_token ?? null;
}
