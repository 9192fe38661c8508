// @ts-check
// Order statistics and the one-line figure format every benchmark prints.

/** @param {number[]} values @param {number} p in [0, 1] */
export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  const rank = Math.min(sorted.length - 1, Math.max(0, Math.ceil(p * sorted.length) - 1));
  return sorted[rank];
}

/** @param {number[]} values */
export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/** @param {string} name @param {number} value @param {string} unit @param {string} op @param {string} target */
export function figure(name, value, unit, op, target) {
  console.log(`bench ${name}: ${value.toFixed(3)} ${unit} (goal ${op} ${target})`);
}
