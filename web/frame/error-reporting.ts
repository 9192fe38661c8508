// Where error views send what broke. No outside error-reporting service is configured for this build, so the
// report is the tagged console line; a service client would be attached here.
export function reportError(area: string, error: unknown, componentStack?: string | null): void {
  console.error(`[errors] ${area}:`, error, componentStack ?? '');
}
