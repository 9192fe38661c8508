// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { translate } from '../../frame/messages';
import { parseEventTime } from '../events/event-list';
import type { RoastEvent } from '../types';
import { EventsTab } from './EventsTab';
import { renderOnScreen } from './testing/render';

const ko = (key: string) => translate('ko', `roastingLog.info.${key}`);

const ROAST: RoastEvent[] = [
  { time: 600, label: 'Drop', color: '#8b5cf6' },
  { time: 0, label: 'Charge', color: '#22c55e' },
  { time: 480, label: 'First Crack', color: '#f59e0b' },
];

// Edits as the event bookkeeping does: a text that is not a time is refused.
function Harness({ onDelete = () => {} }: { onDelete?: (index: number) => void }) {
  const [events, setEvents] = useState(ROAST);
  const edit = (index: number, text: string) => {
    const seconds = parseEventTime(text);
    if (seconds === null) return false;
    setEvents((list) => list.map((e, i) => (i === index ? { ...e, time: seconds } : e)));
    return true;
  };
  return <EventsTab events={events} onEditTime={edit} onDelete={onDelete} />;
}

const rows = () => [...document.querySelectorAll('li[data-event]')].map((li) => `${li.getAttribute('data-event')} ${li.querySelector('.num')?.textContent ?? '(editing)'}`);
const openEditor = (label: string) => fireEvent.click(screen.getByText(label));
const editor = () => screen.getByPlaceholderText('mm:ss') as HTMLInputElement;

afterEach(cleanup);

describe('EventsTab', () => {
  it('lists events by time and edits one with Enter, filtering what is typed', () => {
    renderOnScreen(<Harness />);
    expect(rows()).toEqual(['Charge 0:00', 'First Crack 8:00', 'Drop 10:00']);
    openEditor('First Crack');
    expect(editor().value).toBe('8:00');
    fireEvent.change(editor(), { target: { value: '10:3a0' } });
    expect(editor().value).toBe('10:30');
    fireEvent.keyDown(editor(), { key: 'Enter' });
    expect(rows()).toEqual(['Charge 0:00', 'Drop 10:00', 'First Crack 10:30']);
  });

  it('Escape and cancel leave the time alone; a refused time keeps the editor open', () => {
    renderOnScreen(<Harness />);
    openEditor('Drop');
    fireEvent.change(editor(), { target: { value: '1:00' } });
    fireEvent.keyDown(editor(), { key: 'Escape' });
    expect(rows()).toContain('Drop 10:00');
    openEditor('Drop');
    fireEvent.change(editor(), { target: { value: ':' } });
    fireEvent.click(screen.getByText(ko('saveTitle')));
    expect(editor().value).toBe(':');
    fireEvent.click(screen.getByText(ko('cancelTitle')));
    expect(screen.queryByPlaceholderText('mm:ss')).toBeNull();
    expect(rows()).toContain('Drop 10:00');
  });

  it('deletes by the position in the list it was given', () => {
    const onDelete = vi.fn();
    renderOnScreen(<Harness onDelete={onDelete} />);
    const charge = document.querySelector('li[data-event="Charge"]')!;
    fireEvent.click(charge.querySelector(`button[title="${ko('deleteTitle')}"]`)!);
    expect(onDelete).toHaveBeenCalledWith(1);
  });

  it('says when there is nothing to list', () => {
    renderOnScreen(<EventsTab events={[]} onEditTime={() => true} onDelete={() => {}} />);
    expect(screen.getByText(ko('noEvents'))).toBeTruthy();
    expect(screen.getByText(ko('noEventsHint'))).toBeTruthy();
  });
});
