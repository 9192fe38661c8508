// Local storage as the guarded helpers present it: a write that does not fit is dropped without a word.
import type { KeyValueStore } from '../storage';

export class FakeStorage implements KeyValueStore {
  readonly items = new Map<string, string>();

  constructor(private readonly capacity = Infinity) {}

  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    const others = [...this.items].reduce((sum, [k, v]) => (k === key ? sum : sum + k.length + v.length), 0);
    if (others + key.length + value.length > this.capacity) return;
    this.items.set(key, value);
  }

  removeItem(key: string): void {
    this.items.delete(key);
  }

  json(key: string): unknown {
    const text = this.items.get(key);
    return text === undefined ? undefined : JSON.parse(text);
  }
}
