// Types of import-loops.mjs for the TypeScript that imports it.
export interface ImportLoop {
  level: 'folder' | 'feature';
  folders: string[];
  path: string[];
  imports: string[];
}

export function folderGraph(root: string, level?: 'folder' | 'feature'): Map<string, Map<string, string>>;
export function findImportLoops(root: string): ImportLoop[];
export function describeLoop(loop: ImportLoop): string;
