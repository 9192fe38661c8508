// The one test for "running inside the desktop host": the script bridge the host injects before page script.

export interface DesktopHost {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
}

export function desktopHost(): DesktopHost | null {
  if (typeof window === 'undefined') return null;
  const host = (window as { __DESKTOP_HOST__?: DesktopHost }).__DESKTOP_HOST__;
  return host && typeof host.invoke === 'function' ? host : null;
}

export function isDesktopHost(): boolean {
  return desktopHost() !== null;
}
