// Starts the run's PostgreSQL cluster once, with this folder's fixture loaded into a template every test file
// copies, and removes it at the end.
import { fileURLToPath } from 'node:url';
import type { TestProject } from 'vitest/node';

import { startCluster } from '../lib/cluster.mjs';

export interface ClusterInfo {
  dir: string;
  port: number;
  template: string;
}

declare module 'vitest' {
  export interface ProvidedContext {
    cluster: ClusterInfo;
  }
}

export const FIXTURE = fileURLToPath(new URL('./fixture.sql', import.meta.url));

export default async function setup(project: TestProject) {
  const { db, stop } = await startCluster({ name: 'proto_template', fixture: FIXTURE, template: true });
  project.provide('cluster', { dir: db.dir, port: db.port, template: db.name });
  return stop;
}
