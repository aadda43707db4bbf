// How the chat plugs into the app: the chats section of the sidebar, the conversation view in
// the content pane, the forward dialog after the layout, its sources around the signed-in layout,
// and the workspace search it lends the workspaces' topic lists.
import { lazy_named, lazy_slot, type AppFeature } from './core';
import { request_search_jump } from './search/searchJumpRequest';

export const conversationFeature: AppFeature = {
  name: 'conversation',
  providers: { signedIn: lazy_named(() => import('./sourcesFromPorts'), 'ConversationSourcesFromPorts') },
  slots: {
    sidebarChats: lazy_slot(() => import('./sidebar/ChatsSection'), 'ChatsSection'),
    conversation: lazy_slot(() => import('./view/ConversationView'), 'ConversationView'),
    afterLayout: lazy_slot(() => import('./forward/ForwardHost'), 'ForwardHost'),
  },
  provides: {
    WorkspaceSearchPanel: lazy_named(() => import('./search/WorkspaceSearchPanel'), 'WorkspaceSearchPanel'),
    requestSearchJump: request_search_jump,
  },
};
