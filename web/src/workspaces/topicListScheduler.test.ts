import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { create_topic_list_scheduler, install_topic_list_scheduler, refresh_topic_list, schedule_mark_topic_read } from './topicListScheduler';

function scheduler(markRead: (w: string, t: string) => Promise<void> = async () => undefined) {
  const log: string[] = [];
  const warn = vi.fn();
  const instance = create_topic_list_scheduler({
    raiseTopicEpoch: (w) => log.push(`topics:${w}`),
    raiseWorkspaceEpoch: () => log.push('workspaces'),
    markRead: async (w, t) => {
      log.push(`read:${w}:${t}`);
      return markRead(w, t);
    },
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    warn,
  });
  return { instance, log, warn };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the list scheduler', () => {
  it('reloads a workspace list once, 320 ms after the last of a burst', () => {
    const { instance, log } = scheduler();
    for (let i = 0; i < 10; i++) {
      instance.refresh('w1');
      vi.advanceTimersByTime(30);
    }
    vi.advanceTimersByTime(289);
    expect(log).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(log).toEqual(['topics:w1', 'workspaces']);
  });

  it('sends one mark-read per topic, then refreshes its workspace', async () => {
    const { instance, log } = scheduler();
    instance.scheduleMarkRead('w', 'a');
    instance.scheduleMarkRead('w', 'b');
    instance.scheduleMarkRead('w', 'a');
    await vi.advanceTimersByTimeAsync(400);
    expect(log).toEqual(['read:w:b', 'read:w:a']);
    await vi.advanceTimersByTimeAsync(320);
    expect(log.slice(2)).toEqual(['topics:w', 'workspaces']);
  });

  it('warns about a failed mark-read and changes nothing', async () => {
    const { instance, log, warn } = scheduler(() => Promise.reject(new Error('mark read (500)')));
    instance.scheduleMarkRead('w', 'a');
    await vi.advanceTimersByTimeAsync(2000);
    expect(log).toEqual(['read:w:a']);
    expect(warn).toHaveBeenCalledWith('[quen] mark-read failed:', expect.any(Error));
  });

  it('does nothing without an installed scheduler, and cancels its timers when removed', () => {
    refresh_topic_list('w');
    schedule_mark_topic_read('w', 't');
    const { instance, log } = scheduler();
    const remove = install_topic_list_scheduler(instance);
    refresh_topic_list('w');
    remove();
    refresh_topic_list('w');
    vi.advanceTimersByTime(1000);
    expect(log).toEqual([]);
  });
});
