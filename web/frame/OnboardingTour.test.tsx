// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CONSENT_KEY, consentRecord } from './consent';
import { OnboardingTour } from './OnboardingTour';
import { ONBOARDING_KEY } from './tour';

function dashboard() {
  return render(
    <div>
      <button data-tour="roaster-tab">Roaster</button>
      <button data-tour="new-roasting">New roast</button>
      <button data-tour="logs-tab">Logs</button>
      <OnboardingTour />
    </div>,
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  Element.prototype.scrollIntoView = vi.fn();
  localStorage.setItem(CONSENT_KEY, JSON.stringify(consentRecord('declined', new Date())));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
});

describe('dashboard tour', () => {
  it('opens after 500 ms, walks the five steps with the pointed part highlighted, and remembers Done', () => {
    dashboard();
    act(() => void vi.advanceTimersByTime(499));
    expect(screen.queryByRole('dialog')).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.getByText('1 / 5 단계')).toBeTruthy();
    expect(screen.queryByText('이전')).toBeNull();
    fireEvent.click(screen.getByText('다음'));
    expect(screen.getByText('2 / 5 단계')).toBeTruthy();
    expect(screen.getByText('Roaster').classList.contains('tour-highlight')).toBe(true);
    fireEvent.click(screen.getByText('이전'));
    expect(screen.getByText('Roaster').classList.contains('tour-highlight')).toBe(false);
    for (let i = 0; i < 4; i++) fireEvent.click(screen.getByText('다음'));
    expect(screen.getByText('5 / 5 단계')).toBeTruthy();
    expect(screen.getByText('Logs').classList.contains('tour-highlight')).toBe(true);
    fireEvent.click(screen.getByText('완료'));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(localStorage.getItem(ONBOARDING_KEY)).toBe('true');
  });

  it('remembers Skip as well', () => {
    dashboard();
    act(() => void vi.advanceTimersByTime(500));
    fireEvent.click(screen.getByText('건너뛰기'));
    expect(localStorage.getItem(ONBOARDING_KEY)).toBe('true');
  });

  it.each([
    ['the tour was finished before', () => localStorage.setItem(ONBOARDING_KEY, 'true')],
    ['a cookie-consent question is pending', () => localStorage.removeItem(CONSENT_KEY)],
  ])('stays closed when %s', (_what, arrange) => {
    arrange();
    dashboard();
    act(() => void vi.advanceTimersByTime(5000));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
