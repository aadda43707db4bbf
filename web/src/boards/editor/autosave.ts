// The card editor saves by itself: 400 ms after the last change that differs from what was saved
// last, the whole card goes to the server in one PATCH. One save runs at a time; a change made
// meanwhile is saved once it ends, by the same rule. A card with a blank title is not saved. A
// failed save shows its text and is tried again with the next change.
import type { CardChanges } from '../api/boardApi';
import type { BoardCard } from '../model/records';

export const AUTOSAVE_DELAY_MS = 400;
export const DEFAULT_LABEL_TEXT = 'Метка';

/** The fields the editor saves, in the order they are compared. */
export type EditableCard = Pick<BoardCard, 'title' | 'description' | 'assignees' | 'is_done' | 'labels' | 'checklist' | 'color_variant' | 'due_at'>;

export function saved_form(card: EditableCard): string {
  const { title, description, assignees, is_done, labels, checklist, color_variant, due_at } = card;
  return JSON.stringify({ title, description, assignees, is_done, labels, checklist, color_variant, due_at });
}

/** The full card PATCH of a save. */
export function card_patch(card: EditableCard): CardChanges {
  return {
    title: card.title,
    description: card.description,
    assignee_id: card.assignees[0] ?? null,
    assignees: card.assignees,
    is_done: card.is_done,
    labels: card.labels.map((label) => ({ ...label, text: label.text.trim() || DEFAULT_LABEL_TEXT })),
    checklist: card.checklist,
    color_variant: card.color_variant,
    due_at: card.due_at,
  };
}

export type AutosaveHooks = {
  save(patch: CardChanges): Promise<unknown>;
  onSaved(): void;
  onError(text: string): void;
  onBusyChange?(isSaving: boolean): void;
};

export class CardAutosave {
  private baseline: string;
  private current: EditableCard;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private isSaving = false;
  private changedWhileSaving = false;

  constructor(
    card: EditableCard,
    private readonly hooks: AutosaveHooks,
  ) {
    this.current = card;
    this.baseline = saved_form(card);
  }

  get saving(): boolean {
    return this.isSaving;
  }

  /** The editor's copy changed. */
  change(card: EditableCard): void {
    this.current = card;
    if (this.isSaving) {
      this.changedWhileSaving = true;
      return;
    }
    this.schedule();
  }

  /** Saves a pending change now (the editor is closing); never waits for it. */
  flush(): void {
    if (this.timer === null) return;
    this.clearTimer();
    void this.save();
  }

  /** Stops the timer; a save already sent still ends and reports. */
  cancel(): void {
    this.clearTimer();
  }

  private schedule(): void {
    this.clearTimer();
    if (saved_form(this.current) === this.baseline) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.save();
    }, AUTOSAVE_DELAY_MS);
  }

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private async save(): Promise<void> {
    const card = this.current;
    if (!card.title.trim() || this.isSaving) return;
    const form = saved_form(card);
    if (form === this.baseline) return;
    this.setSaving(true);
    try {
      await this.hooks.save(card_patch(card));
      this.baseline = form;
      this.hooks.onSaved();
    } catch (error) {
      this.hooks.onError(error instanceof Error ? error.message : String(error));
    } finally {
      this.setSaving(false);
      if (this.changedWhileSaving) {
        this.changedWhileSaving = false;
        this.schedule();
      }
    }
  }

  private setSaving(isSaving: boolean): void {
    this.isSaving = isSaving;
    this.hooks.onBusyChange?.(isSaving);
  }
}
