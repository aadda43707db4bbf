// "robots.txt" and "sitemap.xml", both on the second edition's public origin (a build setting).
import { escape_html } from './legalPage';
import { LEGAL_DOCUMENTS } from './legalDocuments';

export function render_robots(publicOrigin: string): string {
  const origin = publicOrigin.replace(/\/+$/, '');
  return `# /api/, /ws and /health are the service's programming interface, not pages.
User-agent: *
Allow: /
Disallow: /api/
Disallow: /ws
Disallow: /health

Sitemap: ${origin}/sitemap.xml
`;
}

export function render_sitemap(publicOrigin: string): string {
  const origin = publicOrigin.replace(/\/+$/, '');
  const entry = (path: string, changefreq: string, priority: string) =>
    `  <url>\n    <loc>${escape_html(`${origin}${path}`)}</loc>\n    <changefreq>${changefreq}</changefreq>\n    <priority>${priority}</priority>\n  </url>`;
  const entries = [entry('/', 'weekly', '1.0'), ...LEGAL_DOCUMENTS.map((d) => entry(d.path, d.changefreq, d.priority))];
  return `<?xml version="1.0" encoding="UTF-8"?>
<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">
${entries.join('\n')}
</urlset>
`;
}
