// Draws the forward dialog after the layout while a forward draft exists, and sends the copy
// through the chat's forwarding.
import { useCallback, useEffect } from 'react';
import { useChat, type ShellSlotProps } from '../core';
import { useConversationSources } from '../sources';
import { close_forward_dialog, useForwardDraft, type ForwardDraft } from './forwardDraft';
import { ForwardDialog } from './ForwardDialog';
import type { ForwardTarget } from './forwardTargets';
import '../styles/chatStyles';

function OpenForward({ draft }: { draft: ForwardDraft }) {
  const { forwardMessageToConversation } = useChat();
  const { contacts, forwardTargets } = useConversationSources();
  const confirm = useCallback(
    async (target: ForwardTarget) => (forwardMessageToConversation ? forwardMessageToConversation(draft.row, draft.source, target) : false),
    [draft, forwardMessageToConversation],
  );
  return <ForwardDialog previewText={draft.previewText} targets={forwardTargets} contacts={contacts.contacts} onClose={close_forward_dialog} onConfirm={confirm} />;
}

export function ForwardHost({ isSignedIn }: ShellSlotProps) {
  const draft = useForwardDraft();
  useEffect(() => {
    if (!isSignedIn) close_forward_dialog();
  }, [isSignedIn]);
  return draft && isSignedIn ? <OpenForward draft={draft} /> : null;
}
