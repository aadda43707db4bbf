// Everything only the signed-in layout draws, in one module so that it arrives as one chunk: the
// sign-in screen never needs it, and the boot overlay covers its loading after a sign-in.
import type { ComponentProps } from 'react';
import { AppConversationSources } from '../wiring/conversationSources';
import { MainShell } from './MainShell';

export { AppTopBar } from './AppTopBar';
export { ChatBanners } from './ChatBanners';
export { DesktopNotifications } from './DesktopNotifications';

/** The layout with what its chat screens read about the session, contacts and pins. */
export function SignedInShell(props: ComponentProps<typeof MainShell>) {
  return (
    <AppConversationSources>
      <MainShell {...props} />
    </AppConversationSources>
  );
}
