// The line under the chart about the usual range: which past roasts the band drawn comes from, or, before there
// is a band, how many roasts it is still learning from.
import type { ProfileFetchState } from './profile-request';

export const MIN_BAND_ENTRIES = 3;

export type BandCaption =
  | { key: 'cremaDelta.bandCaption'; values: { product: string } }
  | { key: 'cremaDelta.bandCaptionMachine' | 'cremaDelta.bandCaptionSize'; values: Record<string, never> }
  | { key: 'cremaDelta.bandLearning'; values: { have: number; need: number } };

export function bandCaption(state: ProfileFetchState, roast: { charged: boolean; recording: boolean }): BandCaption | null {
  const band = state.profile && state.profile.band.length >= MIN_BAND_ENTRIES;
  if (band && roast.charged) {
    if (state.tier === 'product' && state.product) return { key: 'cremaDelta.bandCaption', values: { product: state.product } };
    if (state.tier === 'machine') return { key: 'cremaDelta.bandCaptionMachine', values: {} };
    if (state.tier === 'size') return { key: 'cremaDelta.bandCaptionSize', values: {} };
    return null;
  }
  if (!band && !roast.recording && state.have > 0) {
    return { key: 'cremaDelta.bandLearning', values: { have: state.have, need: state.need } };
  }
  return null;
}
