// Runs one asynchronous update at a time. A value asked for while one runs waits; when several
// wait, only the newest is applied afterwards. Host calls may otherwise finish out of order, and
// a quick 5 → 0 could leave a badge of 5 with nothing unread.

export type NewestWins<T> = {
  /** Asks for `value` to be applied; resolves when nothing is left to apply. */
  push(value: T): Promise<void>;
};

export function newest_wins<T>(apply: (value: T) => Promise<void>): NewestWins<T> {
  let running: Promise<void> | null = null;
  let waiting: { value: T } | null = null;

  const drain = async () => {
    while (waiting) {
      const { value } = waiting;
      waiting = null;
      try {
        await apply(value);
      } catch {
        // The caller's apply reports its own failures; the next value still runs.
      }
    }
    running = null;
  };

  return {
    push(value) {
      waiting = { value };
      running ??= drain();
      return running;
    },
  };
}
