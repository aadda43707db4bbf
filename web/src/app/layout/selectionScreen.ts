// Which screen the selected conversation takes the content pane with: its messages, its board or
// its library. Vaults and workspace topics come in all three kinds.
import type { ConversationRef } from '../../messaging';

export type SelectionScreen = 'conversation' | 'board' | 'docs';

export function selection_screen(ref: ConversationRef | null): SelectionScreen | null {
  switch (ref?.kind) {
    case undefined:
      return null;
    case 'vault-board':
      return 'board';
    case 'vault-doc':
      return 'docs';
    case 'workspace-topic':
      return ref.topicType === 'kanban' ? 'board' : ref.topicType === 'documentation' ? 'docs' : 'conversation';
    case 'dm':
    case 'vault':
      return 'conversation';
  }
}
