import { describe, expect, it } from 'vitest';
import { MAIN_AI_BOT_USER_ID } from '../../messaging';
import type { TopicViewInfo } from '../sources';
import { mention_context, mention_members } from './topicMentions';

const info = {
  members: [
    { userId: 'u-anna', username: 'Anna', role: 'owner', avatar: null },
    { userId: MAIN_AI_BOT_USER_ID, username: 'virt', role: 'bot', avatar: null },
  ],
} as unknown as TopicViewInfo;

describe("the open topic's mentions", () => {
  it('offer every member to the composer, the AI bot marked as such', () => {
    expect(mention_members(info)).toEqual([
      { user_id: 'u-anna', username: 'Anna', role: 'owner', isAiBot: false },
      { user_id: MAIN_AI_BOT_USER_ID, username: 'virt', role: 'bot', isAiBot: true },
    ]);
  });

  it('mark members by their lower-cased name, and know which is the user', () => {
    const context = mention_context(info, 'u-anna')!;
    expect([...context.memberIdsByName]).toEqual([
      ['anna', 'u-anna'],
      ['virt', MAIN_AI_BOT_USER_ID],
    ]);
    expect(context.ownUserId).toBe('u-anna');
  });

  it('are none while the topic is not loaded', () => {
    expect(mention_members(null)).toBeNull();
    expect(mention_context(null, 'u-anna')).toBeNull();
  });
});
