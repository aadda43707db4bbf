// Fills the main page's deployment values (public origin, API origin, site verification) from
// the build settings, so the page and the bundle are built from the same profile.
import type { Plugin } from 'vite';
import type { BuildSettings } from '../../../buildSettings';

function escape_attribute(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

export function render_index_html(html: string, settings: BuildSettings): string {
  const publicOrigin = settings.public_web_origin.replace(/\/+$/, '');
  const apiOrigin = settings.api_origin.replace(/\/+$/, '');
  const verification = settings.site_verification_mailru
    ? `<meta name="mailru-domain" content="${escape_attribute(settings.site_verification_mailru)}" />`
    : '';
  return html
    .replaceAll('%ZEV_PUBLIC_WEB_ORIGIN%', escape_attribute(publicOrigin))
    .replaceAll('%ZEV_API_ORIGIN%', escape_attribute(apiOrigin))
    .replace('<!--zev:site-verification-->', verification);
}

export function shell_html_settings(settings: BuildSettings): Plugin {
  return {
    name: 'zev-shell-html-settings',
    transformIndexHtml: {
      order: 'pre',
      handler: (html) => render_index_html(html, settings),
    },
  };
}
