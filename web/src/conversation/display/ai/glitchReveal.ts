// The latest AI reply reveals its text once per page life: random signs settle into the text.

export const GLITCH_SIGNS = Array.from('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@#$%&*!?/\\|{}[]<>~^');
export const GLITCH_STEPS = 24;
export const GLITCH_STEP_MS = 48;
export const GLITCH_MAX_AGE_MS = 15_000;

const revealed = new Set<string>();

/** Whether this message still gets its reveal; marks it as revealed for the rest of the page life. */
export function claim_glitch_reveal(messageId: string): boolean {
  if (revealed.has(messageId)) return false;
  revealed.add(messageId);
  return true;
}

/** One frame: `settled` positions show their real character, the rest a random sign. */
export function glitch_frame(text: string, settled: ReadonlySet<number>, random: () => number = Math.random): string {
  const chars = Array.from(text);
  return chars
    .map((ch, i) => (settled.has(i) || /\s/.test(ch) ? ch : GLITCH_SIGNS[Math.floor(random() * GLITCH_SIGNS.length)]))
    .join('');
}

/** Settles ⌈remaining ÷ steps left⌉ random unsettled positions. */
export function settle_step(text: string, settled: Set<number>, stepsLeft: number, random: () => number = Math.random): void {
  const open = Array.from(text)
    .map((ch, i) => (settled.has(i) || /\s/.test(ch) ? -1 : i))
    .filter((i) => i >= 0);
  const count = Math.ceil(open.length / Math.max(1, stepsLeft));
  for (let n = 0; n < count && open.length > 0; n += 1) {
    const [index] = open.splice(Math.floor(random() * open.length), 1);
    settled.add(index);
  }
}
