// The members of `useChat` on this page: the messaging core's sending, history and sync, and the
// studio's state beside the conversation's.
import { useMemo } from 'react';
import { usePageMessaging, type ChatCoreApi, type ChatServices } from '../../messaging';
import { useStudioServices } from '../../studio';

/** The hook ChatProvider runs for its services. */
export function useAppChatServices(api: ChatCoreApi): Partial<ChatServices> {
  const messaging = usePageMessaging(api);
  const studio = useStudioServices();
  return useMemo(() => ({ ...messaging, ...studio }), [messaging, studio]);
}
