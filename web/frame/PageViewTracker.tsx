import { useEffect, useRef } from 'react';
import { useLocation } from 'react-router';
import { recordPageView } from './analytics';

// One page view per route change (the analytics module checks consent at that moment).
export function PageViewTracker() {
  const location = useLocation();
  const last = useRef<string | null>(null);
  useEffect(() => {
    if (last.current === location.key) return;
    last.current = location.key;
    void recordPageView(location.pathname);
  }, [location.key, location.pathname]);
  return null;
}
