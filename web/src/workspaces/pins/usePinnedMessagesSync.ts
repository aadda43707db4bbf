// Keeps the pinned messages of the conversation on screen: loaded whenever the selection changes,
// reloaded when a pin notice names that conversation. Notices for other conversations change
// nothing; failures give an empty list (load) or are ignored (reload).
import { useEffect, useMemo, useRef } from 'react';
import { same_conversation, useChatApi, useChatSelector, type ConversationRef } from '../../messaging';
import { useFrameHandlers, type FrameHandlers } from '../../realtime';
import { useAuth } from '../../session/auth';
import { pin_context_for, type PinnedMessage } from './pinRecords';
import { list_pinned_messages } from './pinsApi';

export type PinnedMessagesLoader = typeof list_pinned_messages;

export function usePinnedMessagesSync(load: PinnedMessagesLoader = list_pinned_messages): void {
  const { dispatchChat, selectedConversationRef } = useChatApi();
  const selected = useChatSelector((state) => state.selectedConversation);
  const userId = useAuth().identityRow?.userId ?? null;
  const userRef = useRef(userId);
  userRef.current = userId;
  const loadRef = useRef(load);
  loadRef.current = load;

  const apply = useRef((ref: ConversationRef | null, pins: PinnedMessage[]) => {
    if (same_conversation(selectedConversationRef.current, ref)) dispatchChat({ type: 'set-pinned-messages', pins });
  });

  useEffect(() => {
    const context = pin_context_for(selected, userId);
    if (!context) {
      dispatchChat({ type: 'set-pinned-messages', pins: [] });
      return;
    }
    loadRef.current(context).then(
      (pins) => apply.current(selected, pins),
      () => apply.current(selected, []),
    );
  }, [selected, userId, dispatchChat]);

  const handlers = useMemo<FrameHandlers>(() => {
    const reload = () => {
      const ref = selectedConversationRef.current;
      const context = pin_context_for(ref, userRef.current);
      if (!context || !userRef.current) return;
      loadRef.current(context).then(
        (pins) => apply.current(ref, pins),
        () => undefined,
      );
    };
    return {
      'workspace.msgpin.relay': (payload) => {
        const ref = selectedConversationRef.current;
        if (ref?.kind === 'workspace-topic' && ref.workspaceId === payload.workspace_id && ref.topicId === payload.topic_id) reload();
      },
      'dm.msgpin.relay': (payload) => {
        const ref = selectedConversationRef.current;
        if (ref?.kind !== 'dm' || !userRef.current) return;
        if (pin_context_for(ref, userRef.current)?.context_id === payload.context_id) reload();
      },
    };
  }, [selectedConversationRef]);
  useFrameHandlers('pins', handlers);
}
