// The batch tab's usage events. The cost box counts once per page session, so its flag lives with the page.
export type Track = (event: string, params?: Record<string, unknown>) => void;

export const USAGE = {
  inputAutofilled: 'input_autofilled',
  costBoxShown: 'cost_box_shown',
  lotAutopicked: 'lot_autopicked',
} as const;

export function onceTracker(): (track: Track, event: string) => void {
  const sent = new Set<string>();
  return (track, event) => {
    if (sent.has(event)) return;
    sent.add(event);
    track(event);
  };
}

export const trackOncePerPage = onceTracker();
