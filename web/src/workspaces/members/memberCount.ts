// The rail header's member count, in the Russian plural form its number takes.

/** "1 участник", "3 участника", "11 участников"; the form follows the last two digits. */
export function member_count_label(count: number): string {
  const lastTwo = count % 100;
  const last = count % 10;
  if (last === 1 && lastTwo !== 11) return `${count} участник`;
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return `${count} участника`;
  return `${count} участников`;
}
