// The real cloud client over a stand-in network: every request it makes is recorded and answered by the test.
// Reads and writes are thereby checked as the service would receive them (table, filters, body), while the real
// service itself is exercised by the viewer's browser suite.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';

// Node before 22 has no WebSocket; these tests never open a channel, so none is ever made.
class NoSocket {
  constructor() {
    throw new Error('no realtime channel in these tests');
  }
}

export interface RecordedRequest {
  method: string;
  // The table or procedure below /rest/v1/.
  path: string;
  // The query string's pairs, e.g. ['user_id', 'eq.<id>'].
  query: [string, string][];
  body: unknown;
}

export interface Reply {
  status?: number;
  body: unknown;
}

export function recordedCloud(answer: (request: RecordedRequest) => Reply): {
  client: SupabaseClient;
  requests: RecordedRequest[];
} {
  const requests: RecordedRequest[] = [];
  const fetchStandIn = async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const url = new URL(input instanceof Request ? input.url : String(input));
    const text = typeof init?.body === 'string' ? init.body : '';
    const request: RecordedRequest = {
      method: init?.method ?? 'GET',
      path: url.pathname.replace(/^\/rest\/v1\//, ''),
      query: [...url.searchParams.entries()],
      body: text ? JSON.parse(text) : undefined,
    };
    requests.push(request);
    const reply = answer(request);
    const body = reply.body === undefined || reply.body === null ? null : JSON.stringify(reply.body);
    return new Response(body, { status: reply.status ?? 200, headers: { 'Content-Type': 'application/json' } });
  };
  const client = createClient('http://127.0.0.1:9', 'test-anon-key', {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    global: { fetch: fetchStandIn },
    realtime: { transport: NoSocket as never },
  });
  return { client, requests };
}

// Sends `body` with status 200 to every request.
export const always = (body: unknown, status = 200) => () => ({ status, body });
