// The Russian plural rule the workspace screens count with: the form follows the last two digits.

/** One of the three forms: 1, 21 → the first; 2–4, 22–24 → the second; 11–14 and the rest → the third. */
export function plural_form(count: number, forms: readonly [one: string, few: string, many: string]): string {
  const lastTwo = Math.abs(count) % 100;
  const last = lastTwo % 10;
  if (last === 1 && lastTwo !== 11) return forms[0];
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return forms[1];
  return forms[2];
}
