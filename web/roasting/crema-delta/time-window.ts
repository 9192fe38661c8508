// A time-ordered series that forgets entries older than a horizon. Dropping from the front moves a start index
// instead of shifting the array, so keeping two minutes costs the same however long the roast runs.

export class TimeWindow<T extends { t: number }> {
  private items: T[] = [];
  private start = 0;

  get length(): number {
    return this.items.length - this.start;
  }

  // i = 0 is the newest entry.
  fromNewest(i: number): T {
    return this.items[this.items.length - 1 - i];
  }

  push(item: T): void {
    this.items.push(item);
  }

  dropBefore(t: number): void {
    while (this.start < this.items.length && this.items[this.start].t < t) this.start++;
    if (this.start > 1024 && this.start * 2 > this.items.length) {
      this.items = this.items.slice(this.start);
      this.start = 0;
    }
  }

  clear(): void {
    this.items = [];
    this.start = 0;
  }

  toArray(): T[] {
    return this.items.slice(this.start);
  }
}
