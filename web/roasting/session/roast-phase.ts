// Where a roast session stands, as one value, and which command moves it where. A command a phase does not list
// does not apply there. Ending and saving remember whether the roast was paused, so Cancel on the End dialog (or a
// failed save) returns to the same place.

export type RoastPhase =
  | 'idle'
  // Prepare: readings watched, no roast clock.
  | 'monitoring'
  // Start without Charge: the clock counts ticks until a Charge mark sets time 0.
  | 'started'
  | 'roasting'
  // After Drop, or a recovered roast waiting for Resume.
  | 'paused'
  | 'ending'
  | 'endingPaused'
  | 'saving'
  | 'savingPaused';

export type PhaseCommand =
  | 'prepare'
  | 'start'
  | 'charge'
  // A Charge mark placed and moved by hand on a started roast.
  | 'placeCharge'
  | 'drop'
  | 'resume'
  | 'end'
  | 'cancelEnd'
  | 'save'
  | 'saved'
  | 'saveFailed'
  | 'discard'
  | 'abort'
  | 'recover';

const TRANSITIONS: Readonly<Record<RoastPhase, Partial<Record<PhaseCommand, RoastPhase>>>> = {
  idle: { prepare: 'monitoring', start: 'started', recover: 'paused' },
  monitoring: { charge: 'roasting', abort: 'idle' },
  started: { charge: 'roasting', placeCharge: 'roasting', abort: 'idle' },
  roasting: { drop: 'paused', end: 'ending', abort: 'idle' },
  paused: { resume: 'roasting', end: 'endingPaused', abort: 'idle' },
  ending: { cancelEnd: 'roasting', save: 'saving', discard: 'idle' },
  endingPaused: { cancelEnd: 'paused', save: 'savingPaused', discard: 'idle' },
  saving: { saved: 'idle', saveFailed: 'ending' },
  savingPaused: { saved: 'idle', saveFailed: 'endingPaused' },
};

// The phase `command` leads to, or null where it does not apply.
export function nextPhase(phase: RoastPhase, command: PhaseCommand): RoastPhase | null {
  return TRANSITIONS[phase][command] ?? null;
}

// The flags the screens read, each a consequence of the phase.
export interface PhaseFlags {
  // The roast clock runs or stands paused.
  roasting: boolean;
  monitoring: boolean;
  charged: boolean;
  paused: boolean;
  ending: boolean;
  saving: boolean;
}

const flags = (on: readonly (keyof PhaseFlags)[]): PhaseFlags => ({
  roasting: on.includes('roasting'),
  monitoring: on.includes('monitoring'),
  charged: on.includes('charged'),
  paused: on.includes('paused'),
  ending: on.includes('ending'),
  saving: on.includes('saving'),
});

const FLAGS: Readonly<Record<RoastPhase, PhaseFlags>> = {
  idle: flags([]),
  monitoring: flags(['monitoring']),
  started: flags(['roasting']),
  roasting: flags(['roasting', 'charged']),
  paused: flags(['roasting', 'charged', 'paused']),
  ending: flags(['charged', 'ending']),
  endingPaused: flags(['charged', 'paused', 'ending']),
  saving: flags(['charged', 'ending', 'saving']),
  savingPaused: flags(['charged', 'paused', 'ending', 'saving']),
};

export function phaseFlags(phase: RoastPhase): PhaseFlags {
  return FLAGS[phase];
}

// Ticks run and snapshots are taken only here.
export function isSampling(phase: RoastPhase): boolean {
  return phase === 'started' || phase === 'roasting';
}
