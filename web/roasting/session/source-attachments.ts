// The sources attached to a session. Bridge, Phidget and simulation handles count as a connected source while
// attached; the serial manager's connection is asked of the shared connections instead.
import type { Reading, SourceHandle } from '../../roaster/reading';
import type { SourceKind } from './reading-intake';

export class SourceAttachments {
  private readonly own = new Set<object>();

  constructor(
    private readonly onReading: (kind: SourceKind, reading: Reading, first: boolean) => void,
    private readonly onAttachedChange: () => void,
  ) {}

  get connectedCount(): number {
    return this.own.size;
  }

  attach(kind: SourceKind): SourceHandle {
    const token = {};
    let attached = true;
    let first = true;
    if (kind !== 'serial') this.own.add(token);
    this.onAttachedChange();
    return {
      push: (reading) => {
        if (!attached) return;
        this.onReading(kind, reading, first);
        first = false;
      },
      detach: () => {
        if (!attached) return;
        attached = false;
        this.own.delete(token);
        this.onAttachedChange();
      },
    };
  }
}
