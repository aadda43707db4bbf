import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../../buildSettings';
import { render_index_html } from './htmlSettings';

const page = readFileSync(new URL('../../../index.html', import.meta.url), 'utf8');

describe('main page settings', () => {
  it('fills every placeholder from the profile', () => {
    const html = render_index_html(page, loadBuildSettings('release'));
    expect(html).not.toMatch(/%ZEV_[A-Z_]+%/);
    expect(html).toContain('<link rel="canonical" href="https://zev.example/" />');
    expect(html).toContain('<link rel="preconnect" href="https://api.zev.example" crossorigin />');
    expect(html).not.toContain('mailru-domain');
  });

  it('writes the verification tag only when set, escaped', () => {
    const settings = { ...loadBuildSettings('local'), site_verification_mailru: 'ab"cd<1234567890' };
    const html = render_index_html(page, settings);
    expect(html).toContain('<meta name="mailru-domain" content="ab&quot;cd&lt;1234567890" />');
  });
});
