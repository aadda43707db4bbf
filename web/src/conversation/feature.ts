// How the chat plugs into the app: the chats section of the sidebar, the conversation view in
// the content pane and the forward dialog after the layout.
import { lazy_slot, type AppFeature } from './core';

export const conversationFeature: AppFeature = {
  name: 'conversation',
  slots: {
    sidebarChats: lazy_slot(() => import('./sidebar/ChatsSection'), 'ChatsSection'),
    conversation: lazy_slot(() => import('./view/ConversationView'), 'ConversationView'),
    afterLayout: lazy_slot(() => import('./forward/ForwardHost'), 'ForwardHost'),
  },
};
