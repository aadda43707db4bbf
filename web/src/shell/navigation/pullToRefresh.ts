// Pulling the list down on a phone reloads the page: the figures of the pull, kept pure.

export const PULL_START_MAX_Y = 120;
export const PULL_RELEASE_PX = 180;
export const PULL_LABEL_SHOWN_PX = 40;
export const SCROLLED_ABOVE_PX = 2;

export const PULL_LABEL_RELEASE = '↓ отпустите для обновления';
export const PULL_LABEL_MORE = '↓ потяните сильнее — обновление';

export type PullFrame = { progress: number; label: string; isLabelShown: boolean; shift: number };

/** What the decorations show for a downward pull of `pull` px. */
export function pull_frame(pull: number): PullFrame {
  const progress = Math.min(1, pull / PULL_RELEASE_PX);
  return {
    progress,
    label: progress >= 0.92 ? PULL_LABEL_RELEASE : PULL_LABEL_MORE,
    isLabelShown: pull > PULL_LABEL_SHOWN_PX,
    shift: Math.min(pull * 0.32, 52),
  };
}

/** The largest pull reached decides, not where the finger is at release. */
export function pull_reloads(largestPull: number): boolean {
  return largestPull >= PULL_RELEASE_PX;
}
