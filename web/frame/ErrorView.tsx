// The error view of the dashboard, cupping, account and administration screens: what broke, a retry that draws
// the screen again, and the way home.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { reportError } from './error-reporting';
import { LocaleLink, useT } from './i18n';

export type ErrorArea = 'roasting' | 'cupping' | 'mypage' | 'admin';

function ErrorView({ area, onRetry }: { area: ErrorArea; onRetry: () => void }) {
  const t = useT();
  return (
    <main className="center-page" role="alert">
      <h1>{t(`errors.${area}.title`)}</h1>
      <p>{t(`errors.${area}.description`)}</p>
      <div className="button-row">
        <button type="button" className="button" onClick={onRetry}>
          {t('errors.retry')}
        </button>
        <LocaleLink to="/" className="button button--secondary">
          {t('errors.home')}
        </LocaleLink>
      </div>
    </main>
  );
}

export class ErrorBoundary extends Component<{ area: ErrorArea; children: ReactNode }, { failed: boolean; attempt: number }> {
  state = { failed: false, attempt: 0 };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    reportError(this.props.area, error, info.componentStack);
  }

  private retry = () => this.setState((s) => ({ failed: false, attempt: s.attempt + 1 }));

  render() {
    if (this.state.failed) return <ErrorView area={this.props.area} onRetry={this.retry} />;
    // A new key on retry mounts the screen afresh instead of reusing the broken tree.
    return <div key={this.state.attempt} className="error-boundary">{this.props.children}</div>;
  }
}
