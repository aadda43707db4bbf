import { invoke, listen } from './bridge';
import { bytes_to_base64 } from './bytes';
import { abort_error, read_response_body, send_request_body, type SentAnswer } from './httpBody';
import { close_resource } from './window';

// ---- dialogs and files -------------------------------------------------------------------

export type SaveDialogOptions = { title?: string; defaultPath?: string };

/** The path the user chose, or null when the dialog was closed without one. */
export function save_dialog(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|save', { ...options });
}

/** Writes bytes to a path the save dialog just returned (the host writes nowhere else). */
export async function write_file(path: string, data: Uint8Array | ArrayBuffer): Promise<void> {
  await invoke('plugin:fs|write_file', { path, data: bytes_to_base64(data) });
}

// ---- notifications and links -------------------------------------------------------------

export const is_notification_permission_granted = () => invoke<boolean>('plugin:notification|is_permission_granted');

export const request_notification_permission = () =>
  invoke<'granted' | 'denied' | 'default'>('plugin:notification|request_permission');

export async function send_notification(options: { title: string; body?: string }): Promise<void> {
  await invoke('plugin:notification|notify', { title: options.title, body: options.body ?? '' });
}

/** The host's own command: the unread count in the tray tooltip (and the desktop's launcher). */
export async function set_tray_unread(count: number): Promise<void> {
  await invoke('set_tray_unread', { count });
}

/** The host's own command: opens the desktop's notification settings. */
export async function open_os_notification_settings(): Promise<void> {
  await invoke('open_os_notification_settings');
}

/** The host's own command: a toast whose activation brings the main window back (Windows). */
export async function show_windows_toast(title: string, body: string): Promise<void> {
  await invoke('show_windows_toast_and_handle_activation', { title, body });
}

/** Raised by the host when the user clicks one of its notification service's notifications. */
export const NOTIFICATION_CLICKED_EVENT = 'zev://notification-clicked';

export type ClickedNotification = { title: string; body: string };

/** Listens to clicks on the notifications shown through the notification service. */
export function on_notification_clicked(handler: (shown: ClickedNotification) => void): Promise<() => void> {
  return listen<unknown>(NOTIFICATION_CLICKED_EVENT, (payload) => {
    const shown = payload as Partial<ClickedNotification> | null;
    if (typeof shown?.title === 'string' && typeof shown.body === 'string') handler({ title: shown.title, body: shown.body });
  });
}

/** Opens a mailto:, tel:, http: or https: URL in the system's handler. */
export async function open_url(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url });
}

// ---- platform information ----------------------------------------------------------------

export type OsInfo = { platform: string; family: string; arch: string; version: string; locale: string | null };

/** The information the host injects at start-up (no bridge call), or null outside the host. */
export function os_info(): OsInfo | null {
  if (typeof window === 'undefined') return null;
  const info = (window as unknown as { __ZEV_OS__?: OsInfo }).__ZEV_OS__;
  return info ?? null;
}

// ---- HTTP through the host ---------------------------------------------------------------

export type HostFetchInit = {
  method?: string;
  headers?: Record<string, string> | [string, string][];
  body?: Uint8Array | ArrayBuffer | string | null;
  signal?: AbortSignal;
};

export type HostResponse = {
  status: number;
  statusText: string;
  ok: boolean;
  url: string;
  headers: [string, string][];
  /** Reads the whole body (streamed from the host, never one bridge message). */
  bytes(): Promise<Uint8Array>;
  text(): Promise<string>;
  /** Drops the body without reading it. */
  cancel(): Promise<void>;
};

function as_bytes(body: Uint8Array | ArrayBuffer | string): Uint8Array {
  if (typeof body === 'string') return new TextEncoder().encode(body);
  return body instanceof Uint8Array ? body : new Uint8Array(body);
}

/**
 * A request sent by the host's HTTP service: only to the object storage of this build (the
 * host refuses every other URL and sends nothing). A non-2xx answer resolves like fetch does;
 * `signal` aborts the request and, later, the reading of its body.
 */
export async function host_fetch(url: string, init: HostFetchInit = {}): Promise<HostResponse> {
  if (init.signal?.aborted) throw abort_error();
  const headers = Array.isArray(init.headers) ? init.headers : Object.entries(init.headers ?? {});
  const body = init.body === undefined || init.body === null ? null : as_bytes(init.body);
  const request = await invoke<number>('plugin:http|fetch', {
    url,
    method: init.method ?? 'GET',
    headers,
    bodyLength: body?.length ?? 0,
  });
  const on_abort = () => {
    void invoke('plugin:http|fetch_cancel', { rid: request }).catch(() => undefined);
  };
  init.signal?.addEventListener('abort', on_abort, { once: true });
  let answer: SentAnswer;
  try {
    answer = await send_request_body(request, body);
  } catch (error) {
    if (init.signal?.aborted) throw abort_error();
    throw error;
  } finally {
    init.signal?.removeEventListener('abort', on_abort);
  }
  let consumed = false;
  const bytes = async () => {
    if (consumed) throw new Error('the body was already read');
    consumed = true;
    return read_response_body(answer.rid, init.signal);
  };
  return {
    status: answer.status,
    statusText: answer.statusText,
    ok: answer.status >= 200 && answer.status < 300,
    url: answer.url,
    headers: answer.headers,
    bytes,
    text: async () => new TextDecoder().decode(await bytes()),
    cancel: async () => {
      if (consumed) return;
      consumed = true;
      await invoke('plugin:http|fetch_cancel_body', { rid: answer.rid });
    },
  };
}

// ---- updates -----------------------------------------------------------------------------

export type UpdateProgressEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export type DesktopUpdateHandle = {
  readonly rid: number;
  readonly version: string;
  readonly currentVersion: string;
  readonly body: string;
  readonly date: string;
  /** Downloads, verifies the signature and hands over to the installer; the host then exits. */
  download_and_install(on_event?: (event: UpdateProgressEvent) => void): Promise<void>;
  close(): Promise<void>;
};

type CheckAnswer = { rid: number; version: string; currentVersion: string; body: string; date: string } | null;

let channel_counter = 0;

export async function check_update(): Promise<DesktopUpdateHandle | null> {
  const answer = await invoke<CheckAnswer>('plugin:updater|check');
  if (!answer) return null;
  return {
    ...answer,
    close: () => close_resource(answer.rid),
    async download_and_install(on_event) {
      channel_counter += 1;
      const channel = `updater://progress/${Date.now().toString(36)}-${channel_counter}`;
      const stop = on_event ? await listen<UpdateProgressEvent>(channel, (event) => on_event(event)) : null;
      try {
        await invoke('plugin:updater|download_and_install', { rid: answer.rid, channel });
      } finally {
        stop?.();
      }
    },
  };
}

/** Starts the program anew and ends this one. */
export async function restart(): Promise<void> {
  await invoke('plugin:process|restart');
}
