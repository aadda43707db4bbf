// Everything only the signed-in layout draws, in one module so that it arrives as one chunk: the
// sign-in screen never needs it, and the boot overlay covers its loading after a sign-in.
export { AppTopBar } from './AppTopBar';
export { ChatBanners } from './ChatBanners';
export { DesktopNotifications } from './DesktopNotifications';
export { MainShell } from './MainShell';
