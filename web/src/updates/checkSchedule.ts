// When the providers ask for an update: at once, every hour, and a second after the page comes
// back into view (or the mobile app resumes); those wake-ups share one debounce, so a burst of
// them costs one check.
export const CHECK_INTERVAL_MS = 60 * 60 * 1000;
export const WAKE_DEBOUNCE_MS = 1000;
export const APP_RESUME_EVENT = 'quen-app-resume';

export type ScheduleTarget = Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'>;
export type WakeTarget = Pick<Window, 'addEventListener' | 'removeEventListener'>;

export type ScheduleOptions = {
  check(): void;
  document: ScheduleTarget;
  /** Listens for the mobile app's resume event when given. */
  resumeTarget?: WakeTarget;
};

/** Starts the checks; the returned function stops every timer and listener. */
export function schedule_update_checks({ check, document, resumeTarget }: ScheduleOptions): () => void {
  let wake: ReturnType<typeof setTimeout> | undefined;
  const wake_soon = () => {
    clearTimeout(wake);
    wake = setTimeout(check, WAKE_DEBOUNCE_MS);
  };
  const on_visibility = () => {
    if (document.visibilityState === 'visible') wake_soon();
  };
  document.addEventListener('visibilitychange', on_visibility);
  resumeTarget?.addEventListener(APP_RESUME_EVENT, wake_soon);
  const hourly = setInterval(check, CHECK_INTERVAL_MS);
  check();
  return () => {
    clearTimeout(wake);
    clearInterval(hourly);
    document.removeEventListener('visibilitychange', on_visibility);
    resumeTarget?.removeEventListener(APP_RESUME_EVENT, wake_soon);
  };
}
