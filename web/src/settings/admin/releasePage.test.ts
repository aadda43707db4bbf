// The release page is served as it stands; its policy admits exactly its own inline script and
// style, so an edit that forgets the hashes fails here rather than as a dead page.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

const html = readFileSync(new URL('../../../public/admin-android-release.html', import.meta.url), 'utf8');
const digest = (text: string) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

describe('admin-android-release.html', () => {
  const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]+)"/.exec(html)?.[1] ?? '';
  const directives = Object.fromEntries(policy.split(';').map((d) => d.trim().split(/\s+/)).map(([name, ...values]) => [name, values]));

  it('allows its one inline script and style by hash, and nothing else', () => {
    const scripts = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
    const styles = [...html.matchAll(/<style>([\s\S]*?)<\/style>/g)].map((m) => m[1]);
    expect(scripts).toHaveLength(1);
    expect(styles).toHaveLength(1);
    expect(directives['script-src']).toEqual([digest(scripts[0])]);
    expect(directives['style-src']).toEqual([digest(styles[0])]);
    expect(directives['default-src']).toEqual(["'none'"]);
    expect(directives['connect-src']).toEqual(["'self'"]);
    expect(html).not.toMatch(/<script[^>]*\bsrc=|\son[a-z]+="|style="/);
  });

  it('asks not to be indexed', () => {
    expect(html).toContain('<meta name="robots" content="noindex, nofollow" />');
  });
});
