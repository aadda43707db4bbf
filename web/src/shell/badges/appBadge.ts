// The browser's application badge (an installed web app's icon), where the platform offers one.

type BadgeNavigator = { setAppBadge?(count?: number): Promise<void>; clearAppBadge?(): Promise<void> };

export async function set_app_badge(count: number, nav: BadgeNavigator | undefined = globalThis.navigator as BadgeNavigator | undefined): Promise<void> {
  try {
    if (count <= 0) await nav?.clearAppBadge?.();
    else await nav?.setAppBadge?.(count);
  } catch {
    // A badge refused by the browser (no permission, not installed) changes nothing else.
  }
}
