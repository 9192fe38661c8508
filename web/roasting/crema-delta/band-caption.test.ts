import { describe, expect, it } from 'vitest';
import { bandCaption } from './band-caption';
import type { CremaDeltaProfile } from './profile';
import { emptyProfileState, type ProfileFetchState } from './profile-request';

const band = (entries: number) => ({ band: Array.from({ length: entries }, (_, i) => ({ t: i * 30, mean: 5, sd: 1, n: 10 })) }) as unknown as CremaDeltaProfile;
const state = (patch: Partial<ProfileFetchState>): ProfileFetchState => ({ ...emptyProfileState(), ...patch });
const idle = { charged: false, recording: false };
const roasting = { charged: true, recording: true };

describe('band caption', () => {
  it.each([
    ['the product tier names the product', state({ profile: band(5), tier: 'product', product: 'Kenya AA' }), roasting,
      { key: 'cremaDelta.bandCaption', values: { product: 'Kenya AA' } }],
    ['the machine tier', state({ profile: band(5), tier: 'machine' }), roasting, { key: 'cremaDelta.bandCaptionMachine', values: {} }],
    ['the size tier', state({ profile: band(5), tier: 'size' }), roasting, { key: 'cremaDelta.bandCaptionSize', values: {} }],
    // The band is drawn only after Charge, and so is its caption.
    ['a profile before Charge', state({ profile: band(5), tier: 'size', have: 12 }), idle, null],
    ['learning while idle', state({ have: 2, need: 3 }), idle, { key: 'cremaDelta.bandLearning', values: { have: 2, need: 3 } }],
    ['a profile too short to draw, while idle', state({ profile: band(2), tier: 'size', have: 4 }), idle,
      { key: 'cremaDelta.bandLearning', values: { have: 4, need: 3 } }],
    ['learning is not shown over a recording', state({ have: 2 }), roasting, null],
    ['nothing learnt yet', state({ have: 0 }), idle, null],
  ] as const)('%s', (_case, s, roast, expected) => {
    expect(bandCaption(s, roast)).toEqual(expected);
  });
});
