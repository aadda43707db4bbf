import { describe, expect, it, vi } from 'vitest';
import { make_text_envelope, type LocalMessageRow } from '../../messaging';
import type { PinnedMessageRecord as PinnedMessage } from '../../messaging';
import { toggle_message_pin, type MessagePinCalls, type PinToggle, type PinToggleEffects } from './messagePins';

const row: LocalMessageRow = { id: 'm1', peerId: 'peer', from_id: 'peer', to_id: 'me', created_at: 5, plaintext: make_text_envelope('важное <b>x</b>') };
const context = { context_type: 'dm', context_id: 'dm:me:peer' } as const;
const served: PinnedMessage = { message_id: 'm1', pinned_by: 'peer', pinned_at: 9, body_preview: 'с сервера', from_id: 'peer' };

function run(isPinned: boolean, calls: Partial<MessagePinCalls>, isCurrent = true) {
  const effects = {
    calls: { pin: vi.fn(async () => served), unpin: vi.fn(async () => undefined), list: vi.fn(async () => [served]), ...calls },
    now: () => 1000,
    isCurrent: () => isCurrent,
    setPins: vi.fn(),
    addPin: vi.fn(),
    removePin: vi.fn(),
    showToast: vi.fn(),
    showError: vi.fn(),
  } satisfies PinToggleEffects;
  const toggle: PinToggle = { row, isPinned, context, ownUserId: 'me', authorName: 'peer_name' };
  return { effects, done: toggle_message_pin(toggle, effects) };
}

const refused = () => Promise.reject(new Error('TOO_MANY_PINS'));

describe('pinning a message from its menu', () => {
  it.each([
    ['pins', false, 'pin', 'Сообщение закреплено'],
    ['unpins', true, 'unpin', 'Сообщение откреплено'],
  ] as const)('%s on the service, then takes its list and confirms', async (_name, isPinned, call, toast) => {
    const { effects, done } = run(isPinned, {});
    await done;
    expect(effects.calls[call]).toHaveBeenCalledWith(context, 'm1');
    expect(effects.calls.list).toHaveBeenCalledWith(context);
    expect(effects.setPins).toHaveBeenCalledWith([served]);
    expect(effects.showToast).toHaveBeenCalledWith(toast);
    expect(effects.showError).not.toHaveBeenCalled();
  });

  it('keeps a refused pin in the local list and shows why', async () => {
    const { effects, done } = run(false, { pin: refused });
    await done;
    expect(effects.addPin).toHaveBeenCalledWith({
      message_id: 'm1',
      pinned_by: 'me',
      pinned_at: 1000,
      created_at: 5,
      body_preview: 'важное <b>x</b>',
      author_username: 'peer_name',
      from_id: 'peer',
    });
    expect(effects.showError).toHaveBeenCalledWith('TOO_MANY_PINS');
    expect(effects.showToast).not.toHaveBeenCalled();
    expect(effects.setPins).not.toHaveBeenCalled();
  });

  it('drops a refused unpin from the local list, and so when the reload fails', async () => {
    for (const calls of [{ unpin: refused }, { list: refused }]) {
      const { effects, done } = run(true, calls);
      await done;
      expect(effects.removePin).toHaveBeenCalledWith('m1');
      expect(effects.showError).toHaveBeenCalledWith('TOO_MANY_PINS');
    }
  });

  it('changes nothing when the answer comes after the conversation was left', async () => {
    for (const calls of [{}, { pin: refused }]) {
      const { effects, done } = run(false, calls, false);
      await done;
      for (const effect of [effects.setPins, effects.addPin, effects.showToast, effects.showError]) expect(effect).not.toHaveBeenCalled();
    }
  });
});
