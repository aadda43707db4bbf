// The top bar fed by the session, the real-time channel and the chat state.
import { useChatSelector } from '../../messaging';
import { useRealtime } from '../../realtime';
import { client_version_display } from '../../session';
import { useAuth } from '../../session/auth';
import { TopBar, connection_label } from '../../shell';

export type AppTopBarProps = { isNarrow: boolean; onOpenSettings(): void };

export function AppTopBar({ isNarrow, onOpenSettings }: AppTopBarProps) {
  const auth = useAuth();
  const realtime = useRealtime();
  const isCatchingUp = useChatSelector((state) => state.selectedConversation !== null && state.conversationLoading);
  return (
    <TopBar
      userName={auth.identityRow?.username ?? ''}
      versionLabel={client_version_display()}
      connectionLabel={connection_label(realtime.connState, realtime.authenticated, isCatchingUp)}
      connectionQuality={realtime.connectionQuality}
      isNarrow={isNarrow}
      onOpenSettings={onOpenSettings}
    />
  );
}
