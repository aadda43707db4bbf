/**
 * The compile-time proof that a switch handles every member of a union: the call only
 * type-checks when `value` has been narrowed to `never`. At run time a value the types did not
 * foresee (an action written by an older tab, a frame from a newer server) is no reason to
 * crash, so the fallback comes back unchanged.
 */
export function assertNever<T>(value: never, fallback: T): T {
  void value;
  return fallback;
}
