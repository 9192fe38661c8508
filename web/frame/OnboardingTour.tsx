// The dashboard tutorial's tour. The dashboard mounts it and marks its parts with data-tour="…" attributes.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useConsentPending } from './consent-hooks';
import { useT } from './i18n';
import { guardedLocalStorage } from './storage';
import { finishTour, placeCard, TOUR_OPEN_DELAY_MS, TOUR_STEPS, tourWanted } from './tour';

const HIGHLIGHT = 'tour-highlight';

export function OnboardingTour() {
  const t = useT();
  const consentPending = useConsentPending();
  const [open, setOpen] = useState(false);
  const [index, setIndex] = useState(0);
  const [position, setPosition] = useState<{ top: number; left: number } | null>(null);
  const card = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!tourWanted(guardedLocalStorage, consentPending)) return;
    const timer = window.setTimeout(() => setOpen(true), TOUR_OPEN_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [consentPending]);

  const step = TOUR_STEPS[index];
  useLayoutEffect(() => {
    if (!open || !card.current) return;
    const target = step.target ? document.querySelector<HTMLElement>(step.target) : null;
    target?.scrollIntoView({ block: 'center', behavior: 'smooth' });
    target?.classList.add(HIGHLIGHT);
    const place = () => {
      const box = target?.getBoundingClientRect() ?? null;
      const size = card.current!.getBoundingClientRect();
      setPosition(placeCard(box, size, { width: window.innerWidth, height: window.innerHeight }));
    };
    place();
    window.addEventListener('resize', place);
    window.addEventListener('scroll', place, true);
    return () => {
      target?.classList.remove(HIGHLIGHT);
      window.removeEventListener('resize', place);
      window.removeEventListener('scroll', place, true);
    };
  }, [open, step]);

  if (!open) return null;
  const close = () => {
    finishTour(guardedLocalStorage);
    setOpen(false);
  };
  const last = index === TOUR_STEPS.length - 1;
  return (
    <div className="tour" role="dialog" aria-modal="true" aria-labelledby="tour-title">
      <div className="tour__backdrop" />
      <div ref={card} className="tour__card" style={position ?? { visibility: 'hidden' }}>
        <p className="tour__progress">{t('onboarding.progress', { current: index + 1, total: TOUR_STEPS.length })}</p>
        <h2 id="tour-title">{t(`onboarding.steps.${step.id}.title`)}</h2>
        <p>{t(`onboarding.steps.${step.id}.description`)}</p>
        <div className="button-row">
          <button type="button" className="button button--text" onClick={close}>
            {t('onboarding.skip')}
          </button>
          {index > 0 && (
            <button type="button" className="button button--secondary" onClick={() => setIndex(index - 1)}>
              {t('onboarding.back')}
            </button>
          )}
          <button type="button" className="button" onClick={last ? close : () => setIndex(index + 1)}>
            {last ? t('onboarding.done') : t('onboarding.next')}
          </button>
        </div>
      </div>
    </div>
  );
}
