// Reloading the studio list: the active studio stays while it is listed, else the server's
// default one takes its place, else the first, else none.
import { studio_summaries, type Studio, type StudioSummary } from './studioRecords';
import type { StudioAction, StudioState } from './studioState';

/** A failure's text as the section shows it. */
export function failure_text(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export type StudioCatalog = { studios: StudioSummary[]; activeStudioId: string | null };

export function choose_active_studio(studios: readonly StudioSummary[], currentId: string | null): string | null {
  if (currentId !== null && studios.some((studio) => studio.id === currentId)) return currentId;
  return (studios.find((studio) => studio.is_default) ?? studios[0])?.id ?? null;
}

export type RefreshDeps = {
  list(): Promise<Studio[]>;
  getState(): StudioState;
  dispatch(action: StudioAction): void;
};

/** Never fails: a failed load keeps the current catalog and, unless silent, reports the error. */
export async function refresh_studio_catalog(deps: RefreshDeps, { silent = false }: { silent?: boolean } = {}): Promise<StudioCatalog> {
  try {
    const studios = studio_summaries(await deps.list());
    // The active id is read after the load: a choice made while it ran is kept when listed.
    const activeStudioId = choose_active_studio(studios, deps.getState().activeStudioId);
    deps.dispatch({ type: 'studio-set-catalog', studios, activeStudioId });
    return { studios, activeStudioId };
  } catch (error) {
    if (!silent) deps.dispatch({ type: 'studio-fetch-error', message: failure_text(error) });
    const { studios, activeStudioId } = deps.getState();
    return { studios, activeStudioId };
  }
}
