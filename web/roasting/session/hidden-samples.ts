// Samples taken from serial readings while the page is hidden and the tick timer is throttled, merged into the
// curve when the page is shown again.
import type { RoastSample } from '../types';

export class HiddenSamples {
  private samples: RoastSample[] = [];

  // At most one sample per `spacing` seconds of roast time.
  add(time: number, spacing: number, sample: (time: number) => RoastSample): void {
    const last = this.samples[this.samples.length - 1];
    if (last && time - last.time < spacing) return;
    this.samples.push(sample(time));
  }

  // Only samples newer than the curve's last point go in.
  mergeInto(curve: RoastSample[]): void {
    const last = curve[curve.length - 1]?.time ?? -Infinity;
    for (const sample of this.samples) if (sample.time > last) curve.push(sample);
    this.clear();
  }

  clear(): void {
    this.samples = [];
  }
}
