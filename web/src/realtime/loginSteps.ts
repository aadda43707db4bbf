// What the rest of the app does when the socket logs in. The router answers the challenge and
// counts the channel as logged in; the parts that keep what the login frame carries, or that
// catch up once it is done, add their steps here while they are mounted.
import { useEffect } from 'react';
import type { ServerPayload } from './frames';

export type LoginPayload = ServerPayload<'auth.ok'>;

export type LoginSteps = {
  /** Stores what the login frame carries (the contacts) before the channel counts as logged in. */
  store?(payload: LoginPayload): void | Promise<void>;
  /** Runs once the channel is logged in: the catch-up, the notices, the registrations. */
  ready?(): void | Promise<void>;
};

const registrations: Array<{ owner: string; steps: LoginSteps }> = [];

export function register_login_steps(owner: string, steps: LoginSteps): () => void {
  const registration = { owner, steps };
  registrations.push(registration);
  return () => {
    const index = registrations.indexOf(registration);
    if (index >= 0) registrations.splice(index, 1);
  };
}

/** Adds a part's steps while the calling component is mounted; pass a memoised object. */
export function useLoginSteps(owner: string, steps: LoginSteps): void {
  useEffect(() => register_login_steps(owner, steps), [owner, steps]);
}

/**
 * Runs one phase of every registration side by side. A failing step is logged and leaves the
 * others alone: the login stands whether or not the contacts could be stored.
 */
export async function run_login_phase(phase: keyof LoginSteps, payload: LoginPayload): Promise<void> {
  await Promise.all(
    [...registrations].map(async ({ owner, steps }) => {
      try {
        await (phase === 'store' ? steps.store?.(payload) : steps.ready?.());
      } catch (error) {
        console.error(`login step "${phase}" of ${owner} failed`, error);
      }
    }),
  );
}
