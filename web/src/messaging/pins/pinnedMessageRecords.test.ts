import { describe, expect, it } from 'vitest';
import { dm_pin_context_id, pin_context_for } from './pinnedMessageRecords';

describe('pinned-message contexts', () => {
  it('gives both users of a direct chat the same context', () => {
    expect(dm_pin_context_id('b-user', 'a-user')).toBe('dm:a-user:b-user');
    expect(pin_context_for({ kind: 'dm', peerId: 'a-user' }, 'b-user')).toEqual({ context_type: 'dm', context_id: 'dm:a-user:b-user' });
  });

  it.each([
    [{ kind: 'vault', vaultId: 'v' } as const, { context_type: 'vault', context_id: 'vault:v' }],
    [{ kind: 'workspace-topic', workspaceId: 'w', topicId: 't' } as const, { context_type: 'workspace_topic', context_id: 'wt:w:t' }],
    [{ kind: 'vault-board', vaultId: 'v', boardId: 'b' } as const, null],
    [{ kind: 'vault-doc', vaultId: 'v' } as const, null],
  ])('names the context of %o', (ref, context) => {
    expect(pin_context_for(ref, 'me')).toEqual(context);
  });
});
