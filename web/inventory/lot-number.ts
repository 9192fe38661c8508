// A blank lot number becomes "LOT" + YYMMDD + "-" + three digits from the cryptographic random source.

function randomUint32(): number {
  const word = new Uint32Array(1);
  crypto.getRandomValues(word);
  return word[0];
}

export function generateLotNumber(now: Date = new Date(), random: () => number = randomUint32): string {
  const pad = (n: number, width = 2) => String(n).padStart(width, '0');
  const day = `${pad(now.getFullYear() % 100)}${pad(now.getMonth() + 1)}${pad(now.getDate())}`;
  return `LOT${day}-${pad(random() % 1000, 3)}`;
}
