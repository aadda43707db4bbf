import { describe, expect, it, vi } from 'vitest';
import type { OutboxEntry } from '../core';
import { remove_contact_and_queue, type ContactRemovalSteps } from './removeContact';

const entry = (id: string, attempts: number): OutboxEntry => ({ id, kind: 'dm', peerId: 'peer', created_at: 1, attempts, nextAttemptAt: 1 }) as OutboxEntry;

function steps(overrides: Partial<ContactRemovalSteps> = {}) {
  const log: string[] = [];
  const value: ContactRemovalSteps = {
    removeContact: async (userId) => void log.push(`remove ${userId}`),
    outboxFor: async () => [entry('m1', 0), entry('m2', 3)],
    deleteOutboxEntry: async (id) => void log.push(`unqueue ${id}`),
    patchMessage: async (id, patch) => void log.push(`patch ${id} ${JSON.stringify(patch)}`),
    notifyMessagesChanged: (key) => void log.push(`changed ${key}`),
    ...overrides,
  };
  return { log, value };
}

describe('removing the open chat\'s contact', () => {
  it('takes every queued message of the chat out of the queue and marks it failed, then tells the chat', async () => {
    const { log, value } = steps();
    await remove_contact_and_queue('peer', 'dm:peer', value);
    const failed = JSON.stringify({ pending: false, queued: false, failed: true });
    expect(log).toEqual(['remove peer', 'unqueue m1', `patch m1 ${failed}`, 'unqueue m2', `patch m2 ${failed}`, 'changed dm:peer']);
  });

  it('a refusal of the service leaves the queue and the messages alone', async () => {
    const { log, value } = steps({ removeContact: () => Promise.reject(new Error('NOT_FOUND')) });
    await expect(remove_contact_and_queue('peer', 'dm:peer', value)).rejects.toThrow('NOT_FOUND');
    expect(log).toEqual([]);
  });

  it('a chat with nothing queued only hears that its messages changed', async () => {
    const outboxFor = vi.fn(async () => []);
    const { log, value } = steps({ outboxFor });
    await remove_contact_and_queue('peer', 'dm:peer', value);
    expect(outboxFor).toHaveBeenCalledWith('dm:peer');
    expect(log).toEqual(['remove peer', 'changed dm:peer']);
  });
});
