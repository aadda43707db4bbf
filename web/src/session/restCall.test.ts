import { describe, expect, it } from 'vitest';
import { api_path, path_segment, UnsafePathSegmentError } from './restCall';

describe('ids in REST paths', () => {
  it.each([
    ['plain', 'plain'],
    ['a/b', 'a%2Fb'],
    ['../admin', '..%2Fadmin'],
    ['%2e%2e', '%252e%252e'],
    ['?q=1#x', '%3Fq%3D1%23x'],
    ['пространство', '%D0%BF%D1%80%D0%BE%D1%81%D1%82%D1%80%D0%B0%D0%BD%D1%81%D1%82%D0%B2%D0%BE'],
  ])('encodes %o as one segment', (id, segment) => {
    expect(path_segment(id)).toBe(segment);
    expect(new URL(`http://h/api/x/${segment}/y`).pathname).toBe(`/api/x/${segment}/y`);
  });

  it.each(['', '.', '..'])('refuses %o, which the URL parser would read as a step', (id) => {
    expect(path_segment(id)).toBeNull();
    expect(() => api_path`/api/workspaces/${id}/topics`).toThrow(UnsafePathSegmentError);
  });

  it('builds a path of several ids', () => {
    expect(api_path`/api/workspaces/${'w/1'}/topics/${'t 2'}`).toBe('/api/workspaces/w%2F1/topics/t%202');
  });
});
