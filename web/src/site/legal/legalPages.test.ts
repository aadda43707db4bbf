import { describe, expect, it } from 'vitest';
import { loadBuildSettings } from '../../../buildSettings';
import { LEGAL_DOCUMENTS, legal_file_name } from './legalDocuments';
import { render_document_body, render_legal_page } from './legalPage';
import { site_files } from './legalPagesPlugin';
import { render_robots, render_sitemap } from './siteFiles';

const settings = loadBuildSettings('local');
const files = site_files(settings);
const page = (name: string) => files.get(name)!;
const count = (html: string, pattern: RegExp) => (html.match(pattern) ?? []).length;

describe('legal pages', () => {
  it.each([
    ['terms.html', 'Пользовательское соглашение - Пелмар', 'Пользовательское соглашение', 12],
    ['privacy.html', 'Политика обработки персональных данных - Пелмар', 'Политика обработки персональных данных', 10],
    ['privacy-consent.html', 'Согласие на обработку персональных данных - Пелмар', 'Согласие на обработку персональных данных', 5],
    ['offer.html', 'Публичная оферта - Пелмар', 'Публичная оферта на оказание услуг', 12],
    ['aup.html', 'Правила допустимого использования - Пелмар', 'Правила допустимого использования', 6],
    ['cookies.html', 'Политика использования файлов cookie - Пелмар', 'Политика использования файлов cookie', 7],
  ])('%s has its title, heading and %3$s… sections', (name, title, heading, sections) => {
    const html = page(name);
    expect(html).toContain(`<title>${title}</title>`);
    expect(html).toContain(`<h1>${heading}</h1>`);
    expect(count(html, /<section class="legal-page__section">/g)).toBe(sections);
    expect(html).toContain('<html lang="ru" class="legal-page__root">');
    expect(html).toContain('<body class="legal-page">');
    expect(html).toContain('<link rel="stylesheet" href="/legal.css">');
    expect(html).toContain('<link rel="manifest" href="/manifest.webmanifest">');
    expect(html).toContain('<meta name="robots" content="index,follow">');
    expect(html).toContain('Редакция от 17 апреля 2026 г..');
    expect(html).not.toMatch(/<script|<form|<ul|<ol|<table|\{\{/);
  });

  it('numbers the sections and makes the clauses third-level headings', () => {
    const html = page('terms.html');
    expect(html).toContain('<h2>1. Термины и определения</h2>');
    expect(html).toContain('<h3>1.1. Сервис</h3>');
    expect(html).toContain('<h2>12. Реквизиты Администрации</h2>');
  });

  it('names the document in the description, and the consent page in its own words', () => {
    expect(page('offer.html')).toContain('<meta name="description" content="Публичная оферта сервиса «Пелмар».">');
    expect(page('privacy-consent.html')).toContain(
      '<meta name="description" content="Согласие пользователя на обработку персональных данных в сервисе «Пелмар».">',
    );
    expect(page('privacy.html')).toContain('Редакция от 17 апреля 2026 г.. Действует с момента публикации на сайтах сервиса.');
  });

  it('links the six documents in order in the header and the footer, marking the page itself', () => {
    const html = page('cookies.html');
    const links = [...html.matchAll(/<a (?:class="[^"]*" )?href="(\/[a-z-]*)"( aria-current="page")?>/g)].map((m) => m[1] + (m[2] ? '*' : ''));
    const order = ['/privacy', '/privacy-consent', '/terms', '/offer', '/cookies', '/aup'];
    expect(links).toEqual(['/', ...order.map((p) => (p === '/cookies' ? '/cookies*' : p)), ...order]);
    expect(html).toContain('alt="Пелмар"');
    expect(html).toContain('Сервис предоставляется на условиях Публичной оферты. Для лиц старше 18 лет.');
  });

  it('fills the requisites from the settings and escapes them', () => {
    const hostile = {
      operator_name: 'ООО «Икс» <script>alert(1)</script>',
      operator_tax_ids: 'ИНН 1" onmouseover="x',
      operator_email: 'a@b.c"><img src=x>',
    };
    const terms = LEGAL_DOCUMENTS.find((d) => d.path === '/terms')!;
    const html = render_legal_page(terms, '# 12. Реквизиты\n## 12.1. Наименование\n{{operator_name}}\n{{operator_email}}', hostile);
    expect(html).not.toContain('<script>alert');
    expect(html).not.toContain('<img src=x>');
    expect(html).toContain('ООО «Икс» &lt;script&gt;alert(1)&lt;/script&gt;');
    expect(html).toContain('href="mailto:a@b.c&quot;&gt;&lt;img src=x&gt;"');
    expect(page('terms.html')).toContain(settings.operator_name);
  });

  it('keeps markup in a document\'s own text as text', () => {
    const body = render_document_body('# 1. <b>x</b>\nabc <i>y</i> {{unknown}}', { operator_name: '', operator_tax_ids: '', operator_email: '' });
    expect(body).toBe('<section class="legal-page__section">\n<h2>1. &lt;b&gt;x&lt;/b&gt;</h2>\n<p>abc &lt;i&gt;y&lt;/i&gt; {{unknown}}</p>\n</section>');
  });

  it('writes one page per document, named by its short path', () => {
    expect(LEGAL_DOCUMENTS.map(legal_file_name)).toEqual(['privacy.html', 'privacy-consent.html', 'terms.html', 'offer.html', 'cookies.html', 'aup.html']);
    for (const document of LEGAL_DOCUMENTS) expect(files.has(legal_file_name(document))).toBe(true);
  });
});

describe('site files', () => {
  it('lets every agent crawl all but the service paths and names the sitemap on the public origin', () => {
    expect(render_robots('https://pelmar.example/')).toBe(
      "# /api/, /ws and /health are the service's programming interface, not pages.\nUser-agent: *\nAllow: /\nDisallow: /api/\nDisallow: /ws\nDisallow: /health\n\nSitemap: https://pelmar.example/sitemap.xml\n",
    );
  });

  it('lists seven absolute URLs in order with their frequencies and priorities', () => {
    const xml = render_sitemap('https://pelmar.example');
    const entries = [...xml.matchAll(/<loc>([^<]+)<\/loc>\s*<changefreq>(\w+)<\/changefreq>\s*<priority>([\d.]+)<\/priority>/g)].map((m) => m.slice(1));
    expect(entries).toEqual([
      ['https://pelmar.example/', 'weekly', '1.0'],
      ['https://pelmar.example/privacy', 'monthly', '0.4'],
      ['https://pelmar.example/privacy-consent', 'monthly', '0.3'],
      ['https://pelmar.example/terms', 'monthly', '0.4'],
      ['https://pelmar.example/offer', 'monthly', '0.4'],
      ['https://pelmar.example/cookies', 'monthly', '0.3'],
      ['https://pelmar.example/aup', 'monthly', '0.3'],
    ]);
    expect(xml).toMatch(/^<\?xml version="1.0" encoding="UTF-8"\?>\n<urlset xmlns="http:\/\/www.sitemaps.org\/schemas\/sitemap\/0.9">/);
  });
});
