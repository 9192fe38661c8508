// The page's locale for React: taken from the route, written to the document's language, and used by every
// text lookup and in-app link (links are written without the locale and stay in the current one).
import { createContext, Fragment, useCallback, useContext, useLayoutEffect, type ReactNode } from 'react';
import { Link, useLocation, useNavigate, type LinkProps, type NavigateOptions } from 'react-router';
import { pickLocaleText } from './intl';
import { localizedPath, type Locale } from './locale';
import { splitMarkup, translate, type MessageValues } from './messages';

const LocaleContext = createContext<Locale>('ko');

export function LocaleProvider({ locale, children }: { locale: Locale; children: ReactNode }) {
  useLayoutEffect(() => {
    document.documentElement.lang = locale;
  }, [locale]);
  return <LocaleContext.Provider value={locale}>{children}</LocaleContext.Provider>;
}

export function useLocale(): Locale {
  return useContext(LocaleContext);
}

export type Translate = (key: string, values?: MessageValues) => string;

export function useT(): Translate {
  const locale = useLocale();
  return useCallback((key, values) => translate(locale, key, values), [locale]);
}

// Screens with their own short Korean/English pairs.
export function useLocaleText(): (texts: { ko: string; en: string }) => string {
  const { pathname } = useLocation();
  return useCallback((texts) => pickLocaleText(pathname, texts), [pathname]);
}

export function LocaleLink({ to, ...rest }: Omit<LinkProps, 'to'> & { to: string }) {
  return <Link to={localizedPath(useLocale(), to)} {...rest} />;
}

export function useLocaleNavigate(): (to: string, options?: NavigateOptions) => void {
  const locale = useLocale();
  const navigate = useNavigate();
  return useCallback((to, options) => void navigate(localizedPath(locale, to), options), [locale, navigate]);
}

// A catalogue text with markup: each tag is drawn by the function given for it; unknown tags show their text.
export function RichText({ text, tags }: { text: string; tags: Record<string, (content: string) => ReactNode> }) {
  return (
    <>
      {splitMarkup(text).map((segment, i) => (
        <Fragment key={i}>{segment.tag && tags[segment.tag] ? tags[segment.tag](segment.text) : segment.text}</Fragment>
      ))}
    </>
  );
}
