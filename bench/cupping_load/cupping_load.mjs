#!/usr/bin/env node
// @ts-check
// cupping_load: the cupping screen's parallel loads (the newest 100 records; the statistics and the beans with two
// or more records from one read) for a user with 5,000 records with notes, as a ratio to one plain read of those rows'
// cupping_date, total_score, flavor_tags and bean_name in pages of 1000 through the same client; median of 5 each,
// same run. Goal: at most 1.5.
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { sql } from '../../tests/lib/cluster.mjs';
import { importBundled, webDir } from '../lib/bundle.mjs';
import { startBenchService } from '../lib/bench-service.mjs';
import { figure, median } from '../lib/stats.mjs';

const repo = fileURLToPath(new URL('../../', import.meta.url));
const RECORDS = 5000;
const SAMPLES = 5;

/** @param {() => Promise<unknown>} task */
async function timed(task) {
  const start = performance.now();
  await task();
  return performance.now() - start;
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'crema-cupping-bench-'));
  /** @type {(() => Promise<unknown> | unknown)[]} */
  const cleanups = [() => rmSync(work, { recursive: true, force: true })];
  try {
    const { cluster, cloud, anonKey: key } = await startBenchService(work, 'cupping_bench', cleanups, { site: false });

    const email = `cupping-${randomBytes(4).toString('hex')}@bench.local`;
    const password = 'correct-horse-9';
    const signUp = await fetch(`${cloud.url}/auth/v1/signup`, {
      method: 'POST', headers: { apikey: key, 'Content-Type': 'application/json' }, body: JSON.stringify({ email, password }),
    });
    const { user } = await signUp.json();
    if (!user?.id) throw new Error(`sign-up failed: ${signUp.status}`);
    sql(cluster.db, `insert into public.cupping_sessions (user_id, session_name, bean_name, cupping_date, total_score, flavor_tags,
                                                         notes, flavor_notes, aroma_notes)
                     select :'user', format('세션 %s', i / 4), format('원두 %s', i % 40), current_date - (i % 400),
                            70 + (i % 25), array['Cherry', 'Honey', format('Tag %s', i % 30)],
                            repeat('노트 ', 60), repeat('flavour ', 30), repeat('aroma ', 30)
                       from generate_series(1, ${RECORDS}) i`, { user: user.id });

    // The test suites' supabase-js and ws (the page's own copy has no WebSocket for Node 20).
    const webRequire = createRequire(join(repo, 'tests/package.json'));
    const { createClient } = webRequire('@supabase/supabase-js');
    const signIn = await fetch(`${cloud.url}/auth/v1/token?grant_type=password`, {
      method: 'POST', headers: { apikey: key, 'Content-Type': 'application/json' }, body: JSON.stringify({ email, password }),
    });
    const { access_token: token } = await signIn.json();
    const client = createClient(cloud.url, key, {
      auth: { persistSession: false, autoRefreshToken: false }, global: { headers: { Authorization: `Bearer ${token}` } },
      // Node 20 has no WebSocket of its own; no channel is opened here.
      realtime: { transport: webRequire('ws') },
    });
    const records = await importBundled(join(webDir, 'cupping/cupping-records.ts'), { external: ['@supabase/supabase-js'] });

    // As the page loads: the newest 100 records beside one read for the statistics and the beans with two records.
    const screen = () => Promise.all([
      records.getCuppingSessions(client, user.id, { limit: 100 }), records.getCuppingSummary(client, user.id),
    ]);
    const plain = async () => {
      for (let from = 0; ; from += 1000) {
        const { data, error } = await client.from('cupping_sessions').select('cupping_date, total_score, flavor_tags, bean_name')
          .eq('user_id', user.id).range(from, from + 999);
        if (error) throw error;
        if (data.length < 1000) return;
      }
    };
    const [stats] = await screen();
    if (stats.length !== 100) throw new Error(`expected 100 records on screen, got ${stats.length}`);
    const loads = [];
    const reads = [];
    for (let i = 0; i < SAMPLES; i++) {
      reads.push(await timed(plain));
      loads.push(await timed(screen));
    }
    const newest = [];
    const summary = [];
    for (let i = 0; i < SAMPLES; i++) {
      newest.push(await timed(() => records.getCuppingSessions(client, user.id, { limit: 100 })));
      summary.push(await timed(() => records.getCuppingSummary(client, user.id)));
    }
    console.log(`# cupping_load: alone, the newest 100 ${median(newest).toFixed(1)} ms, the summary read ${median(summary).toFixed(1)} ms`);
    const a = median(loads);
    const b = median(reads);
    console.log(`# cupping_load: screen loads median ${a.toFixed(1)} ms, one paged read ${b.toFixed(1)} ms, ${RECORDS} records, ${SAMPLES} samples each`);
    figure('cupping_load_ratio', a / b, 'x', '<=', '1.5');
  } finally {
    for (const cleanup of cleanups.reverse()) await cleanup();
  }
}

await main();
