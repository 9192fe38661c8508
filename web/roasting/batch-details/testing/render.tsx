// Renders a batch-details component the way the live screen hosts it: a localised route, toasts, a weight unit.
import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { LocaleProvider } from '../../../frame/i18n';
import { ToastProvider } from '../../../frame/toasts';

export function renderOnScreen(node: ReactNode, path = '/ko/roasting/new-log') {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <LocaleProvider locale="ko">
        <ToastProvider>{node}</ToastProvider>
      </LocaleProvider>
    </MemoryRouter>,
  );
}
