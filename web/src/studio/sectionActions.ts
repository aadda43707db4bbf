// What the studios section does on the user's choices, apart from drawing: each action calls the
// service, reloads the list and tells the layout which studio to show.
import { failure_text, type StudioCatalog } from './refreshStudios';
import type { Studio } from './studioRecords';
import type { StudioAction } from './studioState';

export type StudioCalls = {
  create(name: string): Promise<Studio>;
  select(studioId: string): Promise<Studio>;
  rename(studioId: string, name: string): Promise<Studio>;
  remove(studioId: string): Promise<void>;
};

export type SectionDeps = {
  calls: StudioCalls;
  dispatch(action: StudioAction): void;
  refresh(options: { silent: boolean }): Promise<StudioCatalog>;
  activeStudioId(): string | null;
  /** The layout opens the studio (and the main AI bot's chat), or lets go of one that is gone. */
  show(studioId: string): void;
  forget(studioId: string): void;
  /** A failure's text in the section; an empty text clears it. */
  report(text: string): void;
};

export const DELETE_QUESTION = 'Удалить студию?\n\nВсе ваши изображения пропадут навсегда.';

/** Resolves true when the studio was made, so the form may clear. */
export async function create_and_show(deps: SectionDeps, typed: string): Promise<boolean> {
  const name = typed.trim();
  if (!name) return false;
  deps.report('');
  let created: Studio;
  try {
    created = await deps.calls.create(name);
  } catch (error) {
    deps.report(failure_text(error));
    return false;
  }
  // The service made it the active one; the list follows, and a reload cannot take it back.
  deps.dispatch({ type: 'studio-set-active', studioId: created.id });
  const { activeStudioId } = await deps.refresh({ silent: true });
  deps.show(activeStudioId ?? created.id);
  return true;
}

export async function choose(deps: SectionDeps, studioId: string): Promise<void> {
  deps.report('');
  if (studioId === deps.activeStudioId()) {
    deps.show(studioId);
    return;
  }
  // Marked at once, so the row answers before the service does.
  const previous = deps.activeStudioId();
  deps.dispatch({ type: 'studio-set-active', studioId });
  let selected: Studio;
  try {
    selected = await deps.calls.select(studioId);
  } catch (error) {
    deps.report(failure_text(error));
    // The reload keeps a listed active studio, so the refused mark is taken back first.
    deps.dispatch({ type: 'studio-set-active', studioId: previous });
    await deps.refresh({ silent: true });
    return;
  }
  const { activeStudioId } = await deps.refresh({ silent: true });
  deps.show(activeStudioId ?? selected.id);
}

/** `typed` is the prompt's answer: null (cancelled), blank or the same name does nothing. */
export async function rename(deps: SectionDeps, studio: { id: string; name: string }, typed: string | null): Promise<void> {
  const name = typed?.trim() ?? '';
  if (!name || name === studio.name) return;
  deps.report('');
  try {
    await deps.calls.rename(studio.id, name);
  } catch (error) {
    deps.report(failure_text(error));
  }
  await deps.refresh({ silent: true });
}

export async function remove(deps: SectionDeps, studioId: string): Promise<void> {
  deps.report('');
  try {
    await deps.calls.remove(studioId);
  } catch (error) {
    deps.report(failure_text(error));
    return;
  }
  const { activeStudioId } = await deps.refresh({ silent: true });
  deps.forget(studioId);
  // A reload that failed still names the deleted one: nothing is shown then.
  if (activeStudioId && activeStudioId !== studioId) deps.show(activeStudioId);
}
