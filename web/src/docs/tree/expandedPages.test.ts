// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { expanded_key, read_expanded, with_ancestors, write_expanded } from './expandedPages';

const topic = { kind: 'workspace', workspaceId: 'w', topicId: 't' } as const;
const vault = { kind: 'vault', vaultId: 'v' } as const;

beforeEach(() => localStorage.clear());

describe('expanded pages', () => {
  it('are kept per library under its own key', () => {
    expect(expanded_key(topic)).toBe('quen_doc_tree_expanded:w:t');
    expect(expanded_key(vault)).toBe('quen_doc_tree_expanded:vault:v');
    write_expanded(topic, new Set(['a', 'b']));
    expect([...read_expanded(topic)]).toEqual(['a', 'b']);
    expect(read_expanded(vault).size).toBe(0);
  });

  it.each(['{"a":1}', '[1,2]', 'not json', '"a"'])('read %j as none', (stored) => {
    localStorage.setItem(expanded_key(topic), stored);
    expect(read_expanded(topic).size).toBe(0);
  });

  it('add the ancestors of a selected page, and keep the set when none was missing', () => {
    const open = new Set(['a']);
    expect(with_ancestors(open, ['a'])).toBe(open);
    expect([...with_ancestors(open, ['a', 'b', 'c'])]).toEqual(['a', 'b', 'c']);
  });
});
