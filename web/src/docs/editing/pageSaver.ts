// The autosave of one page. It lives outside the editor component, so that text typed just before
// the page changes or the editor closes is still sent, and a save waiting for uploads completes
// after the editor is gone.
//
// - A change schedules a save 400 ms later; while uploads run, or the document still points at a
//   local "blob:" file, the save is held and starts when the last upload ends.
// - At most one save per page is in flight: changes made meanwhile are sent as soon as it
//   answers, with the revision it returned (two saves of one revision would make the second
//   stale, and its content unsaved).
// - A stale answer keeps the document as edited and only tells the user; the next save carries
//   the summaries of the unsent edits again.
import { save_doc_page, type DocSaveResult } from '../model/docsApi';
import { join_summaries } from './changeSummary';

export const SAVE_DELAY_MS = 400;
const SAVED_SHOWN_MS = 2000;
const MAX_QUEUED_SUMMARIES = 16;

export type SaveStatus = 'idle' | 'saving' | 'saved';

export type PageSnapshot = { content: unknown; title: string };

export type SaverEvents = {
  onStatus?(status: SaveStatus): void;
  onSaved?(saved: { revision: number; last_edit_snippet: string | null; title: string }): void;
  onStale?(): void;
  /** A failed save: the title last saved, which the tree shows again. */
  onFailed?(lastSavedTitle: string, error: unknown): void;
};

export type SaverDeps = {
  save(pageId: string, revision: number, body: { content_json: unknown; title: string; last_edit_snippet?: string }): Promise<DocSaveResult>;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
};

const defaultDeps: SaverDeps = {
  save: save_doc_page,
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** Whether any text in the document is a local "blob:" address not yet uploaded. */
export function has_local_file(value: unknown): boolean {
  const stack: unknown[] = [value];
  while (stack.length > 0) {
    const current = stack.pop();
    if (typeof current === 'string') {
      if (current.startsWith('blob:')) return true;
    } else if (Array.isArray(current)) {
      stack.push(...current);
    } else if (current && typeof current === 'object') {
      stack.push(...Object.values(current));
    }
  }
  return false;
}

export class PageSaver {
  private revision: number;
  private lastSavedTitle: string;
  private summaries: string[] = [];
  private timer: unknown = null;
  private held = false;
  private inFlight = false;
  private sendAfterFlight = false;
  private uploads = 0;
  private savedTimer: unknown = null;
  private status: SaveStatus = 'idle';
  private read: () => PageSnapshot;
  private events: SaverEvents = {};

  constructor(
    readonly pageId: string,
    revision: number,
    title: string,
    read: () => PageSnapshot,
    private readonly deps: SaverDeps = defaultDeps,
  ) {
    this.revision = revision;
    this.lastSavedTitle = title;
    this.read = read;
  }

  listen(events: SaverEvents): void {
    this.events = events;
  }

  get currentStatus(): SaveStatus {
    return this.status;
  }

  get currentRevision(): number {
    return this.revision;
  }

  /** Whether anything is still to be sent or waits for an answer. */
  get busy(): boolean {
    return this.timer !== null || this.held || this.inFlight || this.sendAfterFlight;
  }

  /**
   * Another writer's save (page meta): the next save builds on it. Revisions only grow, so a
   * notice that arrives after a newer answer of our own changes nothing.
   */
  set_revision(revision: number): void {
    if (revision > this.revision) this.revision = revision;
  }

  /** A new editor of the page reads its document from now on. */
  attach(read: () => PageSnapshot): void {
    this.read = read;
  }

  add_summary(summary: string): void {
    this.summaries.push(summary);
    if (this.summaries.length > MAX_QUEUED_SUMMARIES) this.summaries.splice(0, this.summaries.length - MAX_QUEUED_SUMMARIES);
  }

  /** A change of the document or the title. */
  schedule(): void {
    this.set_status('saving');
    if (this.uploads > 0) {
      this.held = true;
      return;
    }
    this.clear_timer();
    this.timer = this.deps.setTimeout(() => {
      this.timer = null;
      this.start();
    }, SAVE_DELAY_MS);
  }

  upload_started(): void {
    this.uploads += 1;
    if (this.timer !== null) {
      // The pending save waits for the upload instead.
      this.clear_timer();
      this.held = true;
    }
  }

  upload_ended(): void {
    this.uploads = Math.max(0, this.uploads - 1);
    if (this.uploads === 0 && this.held) this.start();
  }

  /** The page changes or the editor closes: a scheduled save leaves now, with this snapshot. */
  detach(finalSnapshot: PageSnapshot): void {
    this.read = () => finalSnapshot;
    if (this.timer !== null) {
      this.clear_timer();
      this.start();
    }
  }

  /** Replaces the document the saver reads once the editor is gone (an upload finished late). */
  update_detached(change: (snapshot: PageSnapshot) => PageSnapshot): void {
    const current = this.read();
    const next = change(current);
    this.read = () => next;
  }

  private clear_timer(): void {
    if (this.timer !== null) this.deps.clearTimeout(this.timer);
    this.timer = null;
  }

  private set_status(status: SaveStatus): void {
    if (this.savedTimer !== null) {
      this.deps.clearTimeout(this.savedTimer);
      this.savedTimer = null;
    }
    if (this.status === status) return;
    this.status = status;
    this.events.onStatus?.(status);
  }

  private start(): void {
    const snapshot = this.read();
    if (this.uploads > 0 || has_local_file(snapshot.content)) {
      this.held = true;
      return;
    }
    this.held = false;
    if (this.inFlight) {
      this.sendAfterFlight = true;
      return;
    }
    void this.send(snapshot);
  }

  private async send(snapshot: PageSnapshot): Promise<void> {
    this.inFlight = true;
    const summaries = this.summaries;
    this.summaries = [];
    const snippet = join_summaries(summaries);
    const body = snippet === null ? { content_json: snapshot.content, title: snapshot.title } : { content_json: snapshot.content, title: snapshot.title, last_edit_snippet: snippet };
    let result: DocSaveResult | null = null;
    let failure: unknown = null;
    try {
      result = await this.deps.save(this.pageId, this.revision, body);
    } catch (error) {
      failure = error;
    }
    this.inFlight = false;
    if (result?.kind === 'saved') {
      this.revision = result.revision;
      this.lastSavedTitle = snapshot.title;
      this.events.onSaved?.({ revision: result.revision, last_edit_snippet: snippet, title: snapshot.title });
      if (this.sendAfterFlight) {
        this.sendAfterFlight = false;
        this.start();
        return;
      }
      if (this.busy) return;
      this.set_status('saved');
      this.savedTimer = this.deps.setTimeout(() => {
        this.savedTimer = null;
        if (!this.busy) this.set_status('idle');
      }, SAVED_SHOWN_MS);
      return;
    }
    // Stale or failed: the unsent edits' summaries go back in front of any newer ones.
    this.summaries = [...summaries, ...this.summaries].slice(-MAX_QUEUED_SUMMARIES);
    this.sendAfterFlight = false;
    if (result?.kind === 'stale') this.events.onStale?.();
    else this.events.onFailed?.(this.lastSavedTitle, failure);
    if (!this.busy) this.set_status('idle');
  }
}

/** The savers of pages whose saves are not done, so a reopened page continues its own. */
const living = new Map<string, PageSaver>();

/** The saver of a page: the one still busy with it, or a new one. */
export function saver_for(
  pageId: string,
  revision: number,
  title: string,
  read: () => PageSnapshot,
  deps?: SaverDeps,
): PageSaver {
  const current = living.get(pageId);
  if (current && current.busy) {
    current.attach(read);
    return current;
  }
  const saver = new PageSaver(pageId, revision, title, read, deps);
  living.set(pageId, saver);
  return saver;
}

/** Lets go of a saver once it has nothing left to do. */
export function release_saver(saver: PageSaver): void {
  if (!saver.busy && living.get(saver.pageId) === saver) living.delete(saver.pageId);
}

/** Another writer saved the page (page meta): its saver, if any, builds on that revision. */
export function notify_page_revision(pageId: string, revision: number): void {
  living.get(pageId)?.set_revision(revision);
}
