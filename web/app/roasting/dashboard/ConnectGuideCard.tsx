// First-run help: the connection guide for this environment (recorded once shown) and the simulation start.
import { useEffect, useMemo, useState } from 'react';
import { LocaleLink, useLocale, useT } from '../../../frame/i18n';
import { decideConnectPath } from '../../../roaster/connection-diagnostics';
import { getConnectDiagnostics } from '../../../roaster/links/page-links';
import { connectGuide, COPY_FEEDBACK_MS } from './connect-guide';

const currentPath = () => decideConnectPath(getConnectDiagnostics().readEnvironment());

export function ConnectGuideCard() {
  const t = useT();
  const locale = useLocale();
  const g = (key: string) => t(`roasting.dashboard.guide.${key}`);
  const path = useMemo(currentPath, []);
  const guide = connectGuide(path);
  const [copied, setCopied] = useState(false);
  const liveUrl = `${window.location.origin}/${locale}/roasting/new-log`;

  useEffect(() => {
    getConnectDiagnostics().trackDiagnostic('onboarding_path_shown', { path });
  }, [path]);
  useEffect(() => {
    if (!copied) return;
    const timer = window.setTimeout(() => setCopied(false), COPY_FEEDBACK_MS);
    return () => window.clearTimeout(timer);
  }, [copied]);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(liveUrl);
      setCopied(true);
    } catch (error) {
      console.warn('[dashboard] 링크 복사 실패:', error);
    }
  };
  const share = async () => {
    if (navigator.share) {
      try {
        await navigator.share({ title: 'Crema Log', url: liveUrl });
      } catch {
        // The user closed the share sheet.
      }
    } else await copy();
  };

  return (
    <section className="card dash-guide" data-testid="dash-guide" data-path={path}>
      <h2>{g(guide.title)}</h2>
      <ul>
        {guide.lines.map((line) => (
          <li key={line}>{g(line)}</li>
        ))}
      </ul>
      {guide.action === 'connect' && (
        <LocaleLink to="/roasting/new-log" className="button">{g('connectButton')}</LocaleLink>
      )}
      {guide.action === 'copy-link' && (
        <button type="button" className="button" onClick={() => void copy()} data-testid="dash-guide-copy">
          {copied ? g('copied') : g('copyLink')}
        </button>
      )}
      {guide.action === 'share-link' && (
        <button type="button" className="button" onClick={() => void share()}>
          {copied ? g('copied') : g('shareLink')}
        </button>
      )}
      {guide.downloadLink && (
        <p>
          <LocaleLink to="/download" data-testid="dash-guide-download">{g('download')}</LocaleLink>
        </p>
      )}
    </section>
  );
}

export function FirstRoastCard({ onStart }: { onStart: () => void }) {
  const t = useT();
  const g = (key: string) => t(`roasting.dashboard.guide.${key}`);
  return (
    <section className="card dash-first-roast" data-testid="dash-first-roast">
      <h2>{g('firstRoastTitle')}</h2>
      <p className="muted">{g('firstRoastText')}</p>
      <button type="button" className="button" onClick={onStart} data-testid="dash-simulation-start">{g('simulationStart')}</button>
    </section>
  );
}
