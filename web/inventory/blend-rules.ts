// A blend's recipe: two or more different coffees whose whole-percent shares add up to exactly 100. Recording
// blend stock draws nothing from the components.

export interface BlendComponent {
  coffeeId: string;
  coffeeName: string;
  ratio: number;
}

export type BlendType = 'pre' | 'post';

export function blendTotal(components: BlendComponent[]): number {
  return components.reduce((sum, component) => sum + component.ratio, 0);
}

// The first problem of a blend about to be saved, in the order the dialog checks them.
export function blendProblem(name: string, components: BlendComponent[]): string | null {
  if (!name.trim()) return '블렌드 이름을 입력해주세요.';
  if (components.length < 2) return '블렌드는 최소 2개 이상의 생두를 선택해야 합니다.';
  const total = blendTotal(components);
  if (total !== 100) return `비율의 합이 100%가 되어야 합니다. (현재: ${total}%)`;
  return null;
}

// A ratio input reads a whole number from 0 to 100; anything else is 0.
export function readRatio(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : 0;
}

export type AddComponent = { ok: true; components: BlendComponent[] } | { ok: false; message: string };

export function addComponent(components: BlendComponent[], coffee: { id: string; name: string }): AddComponent {
  if (components.some((component) => component.coffeeId === coffee.id)) return { ok: false, message: '이미 추가된 생두입니다.' };
  return { ok: true, components: [...components, { coffeeId: coffee.id, coffeeName: coffee.name, ratio: 0 }] };
}

// The coffee dialog of the dashboard: a name, and neither stock below zero.
export function coffeeProblem(name: string, greenKg: number, roastedKg: number): string | null {
  if (!name.trim()) return '생두 이름을 입력해주세요.';
  if (greenKg < 0 || roastedKg < 0) return '재고는 음수일 수 없습니다.';
  return null;
}
