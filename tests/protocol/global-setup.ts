// Starts the run's PostgreSQL cluster once and removes it at the end.
import type { TestProject } from 'vitest/node';

import { type ClusterInfo, startCluster } from './cluster';

declare module 'vitest' {
  export interface ProvidedContext {
    cluster: ClusterInfo;
  }
}

export default async function setup(project: TestProject) {
  const cluster = await startCluster();
  project.provide('cluster', cluster.info);
  return cluster.stop;
}
