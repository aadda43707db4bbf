// The window events the app raises for itself, each name once, with the detail it carries.
// Senders and listeners name their event through this module, so a misspelt name is a type
// error instead of an event that nobody hears.
export type DocsPageMeta =
  | { kind: 'workspace'; workspace_id: string; topic_id: string; page_id: string; title: unknown; revision: unknown }
  | { kind: 'vault'; vault_id: string; page_id: string; title: unknown; revision: unknown };

export type AppEventDetails = {
  /** The server rejected the bearer token: the session is over. */
  'quen-session-unauthorized': null;
  /** The version gate blocks this client; its listener checks the detail again. */
  'quen-client-version-blocked': unknown;
  /** Stored messages of one conversation changed (its key as `peerId`). */
  'quen:messages-changed': { peerId: string };
  'quen-board-relay': { boardId: string; event: string; payload: Record<string, unknown> };
  'quen:docs-page-meta': DocsPageMeta;
  'quen-theme-change': { themeId: string };
  'quen-ui-sound-settings': null;
  /** The local notification modes of workspace topics changed. */
  'quen-topic-notify-prefs-changed': null;
};

export type AppEventName = keyof AppEventDetails;

export function raise_app_event<N extends AppEventName>(name: N, detail: AppEventDetails[N]): void {
  if (typeof window === 'undefined' || typeof CustomEvent !== 'function') return;
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** Listens until the returned function is called. */
export function on_app_event<N extends AppEventName>(name: N, listener: (detail: AppEventDetails[N]) => void): () => void {
  if (typeof window === 'undefined') return () => undefined;
  const handle = (event: Event) => listener((event as CustomEvent<AppEventDetails[N]>).detail);
  window.addEventListener(name, handle);
  return () => window.removeEventListener(name, handle);
}
