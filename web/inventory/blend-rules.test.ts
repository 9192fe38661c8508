import { describe, expect, it } from 'vitest';
import { addComponent, blendProblem, coffeeProblem, readRatio, type BlendComponent } from './blend-rules';

const parts = (...ratios: number[]): BlendComponent[] => ratios.map((ratio, i) => ({ coffeeId: `c${i}`, coffeeName: `C${i}`, ratio }));

describe('blend recipe', () => {
  it.each([
    ['', parts(50, 50), '블렌드 이름을 입력해주세요.'],
    ['House', parts(100), '블렌드는 최소 2개 이상의 생두를 선택해야 합니다.'],
    ['House', parts(60, 39), '비율의 합이 100%가 되어야 합니다. (현재: 99%)'],
    ['House', parts(50, 50, 0), null],
  ])('%s %o', (name, components, problem) => {
    expect(blendProblem(name, components)).toBe(problem);
  });

  it('takes each coffee once and reads ratios as whole numbers', () => {
    const first = addComponent([], { id: 'c1', name: 'Kenya' });
    expect(first.ok && first.components).toEqual([{ coffeeId: 'c1', coffeeName: 'Kenya', ratio: 0 }]);
    expect(first.ok && addComponent(first.components, { id: 'c1', name: 'Kenya' })).toEqual({ ok: false, message: '이미 추가된 생두입니다.' });
    expect(['40', '40.7', 'x', '-5', '150'].map(readRatio)).toEqual([40, 40, 0, 0, 100]);
  });
});

it('a coffee needs a name and no negative stock', () => {
  expect([coffeeProblem(' ', 1, 1), coffeeProblem('Kenya', -0.01, 0), coffeeProblem('Kenya', 0, 0)])
    .toEqual(['생두 이름을 입력해주세요.', '재고는 음수일 수 없습니다.', null]);
});
