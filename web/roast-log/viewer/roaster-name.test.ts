import { describe, expect, it } from 'vitest';
import { roasterName } from './roaster-name';

describe('roaster name of a saved log', () => {
  it.each([
    ['the snapshot name wins', { name: 'Stronghold S7X' }, 'Other', 'Stronghold S7X'],
    ['the snapshot name is trimmed', { name: '  Giesen W6 ' }, '', 'Giesen W6'],
    ['a blank snapshot name falls back to the machine text', { name: '   ' }, 'Home drum', 'Home drum'],
    ['no snapshot: the machine text', null, 'Home drum', 'Home drum'],
    ['a snapshot without a name', { btEnabled: true }, 'Home drum', 'Home drum'],
    ['a UUID in lower case is not a name', null, '3f2b8c1e-9d4a-4b6e-8f10-2a3b4c5d6e7f', '-'],
    ['a UUID in upper case is not a name', null, '3F2B8C1E-9D4A-4B6E-8F10-2A3B4C5D6E7F', '-'],
    ['a UUID with spaces around is not a name', { name: '' }, ' 3f2b8c1e-9d4a-4b6e-8f10-2a3b4c5d6e7f ', '-'],
    ['text that merely contains a UUID is a name', null, 'drum 3f2b8c1e-9d4a-4b6e-8f10-2a3b4c5d6e7f', 'drum 3f2b8c1e-9d4a-4b6e-8f10-2a3b4c5d6e7f'],
    ['blank machine text', null, '  ', '-'],
    ['no machine text', null, null, '-'],
  ])('%s', (_case, config, machine, expected) => {
    expect(roasterName(config, machine)).toBe(expected);
  });
});
