// Adds up the JUnit reports of every suite: prints the failed and skipped cases, then "N passed, N failed".
// Usage: node summary.mjs <results folder> [names of suites that exited non-zero...]
import { readdirSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';

const [folder, ...crashedSuites] = process.argv.slice(2);

function casesOf(xml) {
  const cases = [];
  const re = /<testcase\b([^>]*?)(\/>|>([\s\S]*?)<\/testcase>)/g;
  for (const m of xml.matchAll(re)) {
    const attr = (name) => (m[1].match(new RegExp(`\\b${name}="([^"]*)"`)) ?? [])[1] ?? '';
    const body = m[3] ?? '';
    const failed = /<(failure|error)\b/.test(body);
    const skipped = !failed && /<skipped\b/.test(body);
    cases.push({ name: `${attr('classname')} ${attr('name')}`.trim(), failed, skipped });
  }
  return cases;
}

let passed = 0;
let failed = 0;
let skipped = 0;
const failures = [];
const skips = [];
const suitesWithFailures = new Set();
for (const file of readdirSync(folder).filter((f) => f.endsWith('.xml')).sort()) {
  const suite = basename(file, '.xml');
  for (const c of casesOf(readFileSync(join(folder, file), 'utf8'))) {
    if (c.failed) {
      failed++;
      failures.push(`${suite}: ${c.name}`);
      suitesWithFailures.add(suite);
    } else if (c.skipped) {
      skipped++;
      skips.push(`${suite}: ${c.name}`);
    } else passed++;
  }
}
for (const suite of crashedSuites) {
  if (suitesWithFailures.has(suite)) continue;
  failed++;
  failures.push(`${suite}: the suite failed without reporting a failing case (see its output above)`);
}

if (skips.length) console.log(`skipped:\n  ${skips.join('\n  ')}`);
if (failures.length) console.log(`failed:\n  ${failures.join('\n  ')}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
