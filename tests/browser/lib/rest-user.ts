// A signed-in user's own view of the service's REST API, as a second session beside the page: sign in with
// the password grant, then read, insert and delete rows with that user's token.
export interface RestUser {
  select<T = Record<string, unknown>>(table: string, query?: string): Promise<T[]>;
  insert<T = Record<string, unknown>>(table: string, row: Record<string, unknown>): Promise<T>;
  remove(table: string, query: string): Promise<number>;
}

export async function restUser(baseUrl: string, anonKey: string, email: string, password: string): Promise<RestUser> {
  const signIn = await fetch(`${baseUrl}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: anonKey, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
  const session = (await signIn.json()) as { access_token?: string };
  if (!signIn.ok || !session.access_token) throw new Error(`sign-in of ${email} failed: ${signIn.status}`);
  const headers = { apikey: anonKey, Authorization: `Bearer ${session.access_token}`, 'Content-Type': 'application/json' };
  const call = async (method: string, path: string, body?: unknown, prefer?: string) => {
    const response = await fetch(`${baseUrl}/rest/v1/${path}`, {
      method,
      headers: prefer ? { ...headers, Prefer: prefer } : headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
    return text ? (JSON.parse(text) as unknown) : null;
  };
  return {
    select: async (table, query = 'select=*') => (await call('GET', `${table}?${query}`)) as never[],
    insert: async (table, row) => ((await call('POST', table, row, 'return=representation')) as never[])[0],
    remove: async (table, query) => ((await call('DELETE', `${table}?${query}`, undefined, 'return=representation')) as unknown[]).length,
  };
}
