// What the contacts ask of the workspaces, and the hooks they offer the messaging core.
import { useCallback, useMemo, useRef } from 'react';
import type { IncomingAlerts } from '../messaging';
import { useAuth } from '../session/auth';
import { useFeaturePorts } from '../shell';
import { useContacts } from './ContactsProvider';
import { incoming_alerts, page_alerts_env } from './incomingAlerts';

export type TopicNotifyMode = 'all' | 'mentions' | 'none';

declare module '../shell/featurePorts' {
  interface FeaturePorts {
    /** The mode that decides whether a topic's new message notifies, the local choice included. */
    topicNotifyMode(workspaceId: string, topicId: string): TopicNotifyMode;
  }
}

/** The sounds and notifications of incoming messages, naming senders by the stored contacts. */
export function useIncomingAlerts(): IncomingAlerts {
  const { identityRow } = useAuth();
  const { topicNotifyMode } = useFeaturePorts();
  const ownUserName = useRef('');
  ownUserName.current = identityRow?.username ?? '';
  return useMemo(() => incoming_alerts(page_alerts_env(() => ownUserName.current, topicNotifyMode)), [topicNotifyMode]);
}

export function useUnreadCountsRefresh(): () => void {
  const { refreshUnreadCounts } = useContacts();
  return useCallback(() => void refreshUnreadCounts().catch((error) => console.error('unread count failed', error)), [refreshUnreadCounts]);
}
