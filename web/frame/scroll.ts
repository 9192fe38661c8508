// Whether the page has been scrolled past the point where the navigation bar folds into a capsule.
export const COMPACT_AFTER_PX = 48;

export function subscribeScrolled(listener: () => void): () => void {
  window.addEventListener('scroll', listener, { passive: true });
  return () => window.removeEventListener('scroll', listener);
}

export const isScrolled = () => window.scrollY > COMPACT_AFTER_PX;
