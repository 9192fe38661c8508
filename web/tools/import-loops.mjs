#!/usr/bin/env node
// Finds folder-level import loops in the page side: folders that reach each other through their imports. Looked at
// twice: every folder on its own (`roaster/phidget` is not `roaster`), and each top folder as a whole (a feature
// such as `roasting` with all its subfolders). Tests and type-only imports count, so a shared type or test helper
// has to live below both users; a `testing/` folder belongs to the folder it serves.
// Run: `node tools/import-loops.mjs [root]`.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const SOURCE = /\.(ts|tsx|mts|mjs|js)$/;
const SKIPPED = new Set(['node_modules', 'public', 'dist']);
// import … from '…', export … from '…', import '…', import('…'), vi.mock('…')
const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(?\s*|\bvi\.mock\(\s*)['"](\.{1,2}\/[^'"]*)['"]/g;
const EXTENSIONS = ['', '.ts', '.tsx', '.mts', '.mjs', '.js', '/index.ts', '/index.tsx'];

function sourceFiles(dir, out = []) {
  for (const name of readdirSync(dir)) {
    if (SKIPPED.has(name) || name.startsWith('.')) continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) sourceFiles(path, out);
    else if (SOURCE.test(name) && !name.endsWith('.d.ts') && !name.endsWith('.d.mts')) out.push(path);
  }
  return out;
}

function resolveImport(from, specifier) {
  const base = resolve(dirname(from), specifier);
  for (const ext of EXTENSIONS) {
    const candidate = base + ext;
    try {
      if (statSync(candidate).isFile()) return candidate;
    } catch {
      // not this extension
    }
  }
  return null;
}

function folderOf(root, file, level) {
  const parts = relative(root, dirname(file)).split(sep).filter((part) => part !== '');
  while (parts[parts.length - 1] === 'testing') parts.pop();
  if (parts.length === 0) return '.';
  return level === 'feature' ? parts[0] : parts.join('/');
}

/** Folder → folder edges, each with one file-level import that shows it; `level` is 'folder' or 'feature'. */
export function folderGraph(root, level = 'folder') {
  const edges = new Map();
  for (const file of sourceFiles(root)) {
    const from = folderOf(root, file, level);
    const text = readFileSync(file, 'utf8');
    for (const match of text.matchAll(SPECIFIER)) {
      const target = resolveImport(file, match[1]);
      if (!target || !target.startsWith(root)) continue;
      const to = folderOf(root, target, level);
      if (to === from) continue;
      if (!edges.has(from)) edges.set(from, new Map());
      const out = edges.get(from);
      if (!out.has(to)) out.set(to, `${relative(root, file)} → ${relative(root, target)}`);
    }
  }
  return edges;
}

// Tarjan's strongly connected components: every component of more than one folder holds a loop.
function loopingComponents(edges) {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const components = [];
  let next = 0;
  const visit = (node) => {
    index.set(node, next);
    low.set(node, next);
    next += 1;
    stack.push(node);
    onStack.add(node);
    for (const to of edges.get(node)?.keys() ?? []) {
      if (!index.has(to)) {
        visit(to);
        low.set(node, Math.min(low.get(node), low.get(to)));
      } else if (onStack.has(to)) {
        low.set(node, Math.min(low.get(node), index.get(to)));
      }
    }
    if (low.get(node) === index.get(node)) {
      const component = [];
      let member;
      do {
        member = stack.pop();
        onStack.delete(member);
        component.push(member);
      } while (member !== node);
      if (component.length > 1) components.push(component.sort());
    }
  };
  for (const node of [...edges.keys()].sort()) if (!index.has(node)) visit(node);
  return components;
}

// The shortest way back from `start` to itself inside its component, so the report names one concrete loop.
function shortestLoop(edges, start, members) {
  const previous = new Map([[start, null]]);
  const queue = [start];
  while (queue.length > 0) {
    const node = queue.shift();
    for (const to of edges.get(node)?.keys() ?? []) {
      if (!members.has(to)) continue;
      if (to === start) {
        const path = [node];
        for (let at = previous.get(node); at !== null; at = previous.get(at)) path.unshift(at);
        return path;
      }
      if (!previous.has(to)) {
        previous.set(to, node);
        queue.push(to);
      }
    }
  }
  return [start];
}

/**
 * Every folder-level loop under `root` at both levels: `{ level, folders, path, imports }` where `path` is one loop
 * through the looping folders (first folder repeated at the end) and `imports` names one file import per step.
 */
export function findImportLoops(root) {
  const absolute = resolve(root);
  return ['folder', 'feature'].flatMap((level) => loopsAt(folderGraph(absolute, level), level));
}

function loopsAt(edges, level) {
  return loopingComponents(edges).map((folders) => {
    const loop = shortestLoop(edges, folders[0], new Set(folders));
    const path = [...loop, loop[0]];
    const imports = path.slice(0, -1).map((from, i) => edges.get(from).get(path[i + 1]));
    return { level, folders, path, imports };
  });
}

export function describeLoop(loop) {
  return [`${loop.level} loop: ${loop.path.join(' → ')}`, ...loop.imports.map((line) => `  ${line}`)].join('\n');
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '..');
  const loops = findImportLoops(root);
  for (const loop of loops) console.error(describeLoop(loop));
  if (loops.length > 0) process.exit(1);
  console.log('no folder-level import loops');
}
