import { describe, expect, it } from 'vitest';

import { isSampling, nextPhase, phaseFlags, type PhaseCommand, type RoastPhase } from './roast-phase';

const PHASES: RoastPhase[] = [
  'idle',
  'monitoring',
  'started',
  'roasting',
  'paused',
  'ending',
  'endingPaused',
  'saving',
  'savingPaused',
];

function walk(commands: PhaseCommand[]): RoastPhase | null {
  let phase: RoastPhase | null = 'idle';
  for (const command of commands) phase = phase && nextPhase(phase, command);
  return phase;
}

describe('roast phase transitions', () => {
  it.each([
    { path: ['prepare', 'charge', 'drop', 'end', 'save', 'saved'], to: 'idle' },
    { path: ['start', 'placeCharge', 'drop', 'resume'], to: 'roasting' },
    { path: ['start', 'charge', 'end', 'cancelEnd'], to: 'roasting' },
    { path: ['start', 'charge', 'drop', 'end', 'cancelEnd'], to: 'paused' },
    { path: ['start', 'charge', 'drop', 'end', 'save', 'saveFailed'], to: 'endingPaused' },
    { path: ['start', 'charge', 'end', 'save', 'saveFailed'], to: 'ending' },
    { path: ['start', 'charge', 'end', 'discard'], to: 'idle' },
    { path: ['prepare', 'abort'], to: 'idle' },
    { path: ['start', 'charge', 'drop', 'abort'], to: 'idle' },
    { path: ['recover', 'resume', 'drop'], to: 'paused' },
  ] as { path: PhaseCommand[]; to: RoastPhase }[])('$path → $to', ({ path, to }) => {
    expect(walk(path)).toBe(to);
  });

  it.each([
    { phase: 'idle', refused: ['charge', 'placeCharge', 'drop', 'resume', 'end', 'cancelEnd', 'save', 'discard', 'abort'] },
    { phase: 'monitoring', refused: ['prepare', 'start', 'placeCharge', 'drop', 'end', 'save', 'recover'] },
    { phase: 'started', refused: ['prepare', 'start', 'drop', 'resume', 'end', 'save', 'discard'] },
    { phase: 'roasting', refused: ['prepare', 'start', 'charge', 'placeCharge', 'resume', 'cancelEnd', 'save', 'recover'] },
    { phase: 'paused', refused: ['charge', 'drop', 'cancelEnd', 'save', 'discard'] },
    { phase: 'ending', refused: ['charge', 'drop', 'resume', 'end', 'abort', 'saved', 'recover'] },
    { phase: 'saving', refused: ['save', 'cancelEnd', 'discard', 'abort', 'end'] },
    { phase: 'savingPaused', refused: ['save', 'cancelEnd', 'discard', 'abort', 'resume'] },
  ] as { phase: RoastPhase; refused: PhaseCommand[] }[])('$phase refuses $refused', ({ phase, refused }) => {
    expect(refused.filter((command) => nextPhase(phase, command) !== null)).toEqual([]);
  });

  // The combinations the screens could never make sense of stay impossible whatever the table grows into.
  it.each(PHASES)('%s has consistent flags and a way back to idle', (phase) => {
    const f = phaseFlags(phase);
    if (f.monitoring) expect([f.roasting, f.charged, f.paused, f.ending]).toEqual([false, false, false, false]);
    if (f.ending) expect([f.charged, f.roasting]).toEqual([true, false]);
    if (f.saving) expect(f.ending).toBe(true);
    if (f.paused) expect(f.charged).toBe(true);
    if (isSampling(phase)) expect([f.roasting, f.paused]).toEqual([true, false]);
    const home = ['abort', 'discard', 'saved', 'saveFailed'].map((c) => nextPhase(phase, c as PhaseCommand));
    expect(phase === 'idle' || home.some((p) => p === 'idle' || (p !== null && nextPhase(p, 'discard') === 'idle'))).toBe(true);
  });
});
