// The navigation bar of the signed-in screens. It folds into a small capsule once the page is scrolled (hover
// or tap opens it again) and moves the tabs into a menu on narrow windows.
import { useState, useSyncExternalStore, type ReactNode } from 'react';
import { useLocation } from 'react-router';
import { createClient } from './cloud';
import { DarkModeToggle } from './DarkModeToggle';
import { LocaleLink, useLocaleNavigate, useT } from './i18n';
import { LanguageSwitch } from './LanguageSwitch';
import { stripLocale } from './locale';
import { isScrolled, subscribeScrolled } from './scroll';
import { useToast } from './toasts';

const TABS = [
  { to: '/roasting', label: 'nav.log' },
  { to: '/cupping', label: 'nav.cupping' },
  { to: '/factory', label: 'nav.factory' },
  { to: '/green-beans', label: 'nav.greenBeans' },
  { to: '/community', label: 'nav.community' },
] as const;

function Tabs({ current, onPick }: { current: string; onPick?: () => void }) {
  const t = useT();
  return (
    <>
      {TABS.map((tab) => {
        const active = current === tab.to || current.startsWith(`${tab.to}/`);
        return (
          <LocaleLink
            key={tab.to}
            to={tab.to}
            className={active ? 'nav__tab nav__tab--active' : 'nav__tab'}
            aria-current={active ? 'page' : undefined}
            onClick={onPick}
          >
            {t(tab.label)}
          </LocaleLink>
        );
      })}
    </>
  );
}

export function NavBar({ bell }: { bell?: ReactNode }) {
  const t = useT();
  const { showError } = useToast();
  const navigate = useLocaleNavigate();
  const current = stripLocale(useLocation().pathname);
  const scrolled = useSyncExternalStore(subscribeScrolled, isScrolled, () => false);
  const [expanded, setExpanded] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const compact = scrolled && !expanded && !menuOpen;

  const signOut = async () => {
    const { error } = await createClient().auth.signOut({ scope: 'local' });
    if (error) showError(t('nav.logoutFailed'));
    else navigate('/');
  };

  return (
    <header
      className={compact ? 'nav nav--compact' : 'nav'}
      onMouseEnter={() => setExpanded(true)}
      onMouseLeave={() => setExpanded(false)}
    >
      {compact && (
        <button type="button" className="nav__capsule" onClick={() => setExpanded(true)} aria-label={t('nav.expand')}>
          Crema Log
        </button>
      )}
      <div className="nav__bar" hidden={compact}>
        <LocaleLink to="/" className="brand" aria-label={t('nav.home')}>
          Crema Log
        </LocaleLink>
        <nav className="nav__tabs" aria-label={t('nav.mainTabs')}>
          <Tabs current={current} />
        </nav>
        <div className="nav__tools">
          <div className="nav__bell" data-slot="notifications">
            {bell}
          </div>
          <DarkModeToggle />
          <LanguageSwitch />
          <LocaleLink to="/support" className="nav__link">
            {t('nav.support')}
          </LocaleLink>
          <LocaleLink to="/mypage" className="nav__link">
            {t('nav.mypage')}
          </LocaleLink>
          <button type="button" className="nav__link nav__logout" onClick={signOut}>
            {t('nav.logout')}
          </button>
          <button
            type="button"
            className="nav__menu-button"
            aria-expanded={menuOpen}
            aria-controls="nav-menu"
            onClick={() => setMenuOpen((open) => !open)}
          >
            {menuOpen ? t('nav.closeMenu') : t('nav.openMenu')}
          </button>
        </div>
      </div>
      {menuOpen && (
        <nav id="nav-menu" className="nav__menu" aria-label={t('nav.mainTabs')}>
          <Tabs current={current} onPick={() => setMenuOpen(false)} />
          <LocaleLink to="/support" className="nav__tab" onClick={() => setMenuOpen(false)}>
            {t('nav.support')}
          </LocaleLink>
          <LocaleLink to="/mypage" className="nav__tab" onClick={() => setMenuOpen(false)}>
            {t('nav.mypage')}
          </LocaleLink>
          <button type="button" className="nav__tab nav__logout" onClick={signOut}>
            {t('nav.logout')}
          </button>
        </nav>
      )}
    </header>
  );
}
