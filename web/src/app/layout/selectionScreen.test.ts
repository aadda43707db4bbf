import { describe, expect, it } from 'vitest';
import type { ConversationRef } from '../../messaging';
import { selection_screen } from './selectionScreen';

describe('the screen of a selection', () => {
  it.each<[string, ConversationRef | null, string | null]>([
    ['nothing selected', null, null],
    ['a direct chat', { kind: 'dm', peerId: 'p' }, 'conversation'],
    ['a vault', { kind: 'vault', vaultId: 'v' }, 'conversation'],
    ['a vault board', { kind: 'vault-board', vaultId: 'v', boardId: 'b' }, 'board'],
    ['a vault document', { kind: 'vault-doc', vaultId: 'v' }, 'docs'],
    ['a chat topic', { kind: 'workspace-topic', workspaceId: 'w', topicId: 't', topicType: 'chat' }, 'conversation'],
    ['a topic of unknown type', { kind: 'workspace-topic', workspaceId: 'w', topicId: 't' }, 'conversation'],
    ['a kanban topic', { kind: 'workspace-topic', workspaceId: 'w', topicId: 't', topicType: 'kanban' }, 'board'],
    ['a documentation topic', { kind: 'workspace-topic', workspaceId: 'w', topicId: 't', topicType: 'documentation' }, 'docs'],
  ])('%s', (_, ref, screen) => {
    expect(selection_screen(ref)).toBe(screen);
  });
});
