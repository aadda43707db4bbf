import { afterEach, describe, expect, it, vi } from 'vitest';
import { feature_deps, register_realtime_feature } from './featureDeps';

const removals: Array<() => void> = [];
afterEach(() => {
  while (removals.length > 0) removals.pop()?.();
});

describe('feature_deps', () => {
  it('lets a later registration win for a member both provide', () => {
    const first = vi.fn();
    const second = vi.fn();
    removals.push(register_realtime_feature({ refreshUnreadCounts: first }));
    removals.push(register_realtime_feature({ refreshUnreadCounts: second }));
    feature_deps().refreshUnreadCounts?.();
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
  });

  // The chat reloads the conversation on screen and the contacts refresh their counts from the
  // same notices: a provider mounted around the chat must not silence it.
  it('tells every registration of a change notice, in registration order', () => {
    const heard: string[] = [];
    removals.push(
      register_realtime_feature({
        onMessagesChanged: (key) => heard.push(`chat ${key}`),
        onTabNotice: (notice) => heard.push(`chat tab ${notice.type}`),
      }),
    );
    removals.push(
      register_realtime_feature({
        onMessagesChanged: (key) => heard.push(`contacts ${key}`),
        onTabNotice: (notice) => heard.push(`contacts tab ${notice.type}`),
      }),
    );
    const deps = feature_deps();
    deps.onMessagesChanged?.('peer-1');
    deps.onTabNotice?.({ type: 'messages-changed', peerId: 'peer-1' });
    deps.onTabNotice?.({ type: 'contacts-changed' });
    expect(heard).toEqual([
      'chat peer-1',
      'contacts peer-1',
      'chat tab messages-changed',
      'contacts tab messages-changed',
      'chat tab contacts-changed',
      'contacts tab contacts-changed',
    ]);
  });

  it('stops telling a registration once it is removed', () => {
    const heard = vi.fn();
    const remove = register_realtime_feature({ onMessagesChanged: heard });
    remove();
    feature_deps().onMessagesChanged?.('peer-1');
    expect(heard).not.toHaveBeenCalled();
  });
});
