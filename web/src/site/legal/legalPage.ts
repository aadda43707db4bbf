// Builds the legal pages at build time: one template (header, navigation, footer with the
// operator's requisites) around each document's text. The pages carry no script.
//
// Document text format (documents/*.txt): "# " starts a section (h2), "## " a numbered clause
// (h3), any other non-empty line is a paragraph; "{{operator_name}}", "{{operator_tax_ids}}" and
// "{{operator_email}}" are the operator's requisites from the build settings.
import { LEGAL_DOCUMENTS, LEGAL_EDITION_TEXT, type LegalDocument } from './legalDocuments';

export type OperatorRequisites = { operator_name: string; operator_tax_ids: string; operator_email: string };

export function escape_html(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

const PLACEHOLDER = /\{\{(operator_name|operator_tax_ids|operator_email)\}\}/g;

/** Escapes the line first, so a requisite can never add markup. */
function fill_line(line: string, requisites: OperatorRequisites): string {
  return escape_html(line).replace(PLACEHOLDER, (_match, key: keyof OperatorRequisites) => escape_html(requisites[key]));
}

export function render_document_body(text: string, requisites: OperatorRequisites): string {
  const out: string[] = [];
  let isSectionOpen = false;
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (!line) continue;
    if (line.startsWith('# ')) {
      if (isSectionOpen) out.push('</section>');
      out.push('<section class="legal-page__section">', `<h2>${fill_line(line.slice(2), requisites)}</h2>`);
      isSectionOpen = true;
    } else if (line.startsWith('## ')) {
      out.push(`<h3>${fill_line(line.slice(3), requisites)}</h3>`);
    } else {
      out.push(`<p>${fill_line(line, requisites)}</p>`);
    }
  }
  if (isSectionOpen) out.push('</section>');
  return out.join('\n');
}

function document_links(current: LegalDocument | null): string {
  return LEGAL_DOCUMENTS.map((document) => {
    const here = document === current ? ' aria-current="page"' : '';
    return `<a href="${document.path}"${here}>${escape_html(document.navLabel)}</a>`;
  }).join('\n');
}

export function render_legal_page(document: LegalDocument, text: string, requisites: OperatorRequisites): string {
  const edition = document.editionNote ? `${LEGAL_EDITION_TEXT} ${document.editionNote}` : LEGAL_EDITION_TEXT;
  const email = escape_html(requisites.operator_email);
  return `<!doctype html>
<html lang="ru" class="legal-page__root">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escape_html(document.title)}</title>
<meta name="description" content="${escape_html(document.description)}">
<meta name="robots" content="index,follow">
<meta name="theme-color" content="#141414">
<link rel="icon" href="/pelmar/favicon.svg" type="image/svg+xml">
<link rel="icon" href="/pelmar/favicon-16.png" type="image/png" sizes="16x16">
<link rel="icon" href="/pelmar/favicon-32.png" type="image/png" sizes="32x32">
<link rel="apple-touch-icon" href="/pelmar/apple-touch-icon.png">
<link rel="stylesheet" href="/legal.css">
<link rel="manifest" href="/manifest.webmanifest">
</head>
<body class="legal-page">
<header class="legal-page__header">
<div class="legal-page__bar">
<a class="legal-page__brand" href="/"><img class="legal-page__logo" src="/pelmar/pelmar_logo.svg" alt="Пелмар"><span class="legal-page__brand-note">Юридическая информация</span></a>
<nav class="legal-page__nav" aria-label="Документы">
<span class="legal-page__nav-title">Документы</span>
${document_links(document)}
</nav>
</div>
</header>
<main class="legal-page__main">
<article class="legal-page__article">
<h1>${escape_html(document.heading)}</h1>
<p class="legal-page__meta">${escape_html(edition)}</p>
${render_document_body(text, requisites)}
</article>
</main>
<footer class="legal-page__footer">
<div class="legal-page__footer-columns">
<section class="legal-page__footer-column">
<h2 class="legal-page__footer-title">Реквизиты</h2>
<p>${escape_html(requisites.operator_name)}</p>
<p>${escape_html(requisites.operator_tax_ids)}</p>
<p><a href="mailto:${email}">${email}</a></p>
</section>
<section class="legal-page__footer-column">
<h2 class="legal-page__footer-title">Документы</h2>
<nav class="legal-page__footer-links" aria-label="Документы">
${document_links(null)}
</nav>
</section>
</div>
<p class="legal-page__footer-note">Сервис предоставляется на условиях Публичной оферты. Для лиц старше 18 лет.</p>
</footer>
</body>
</html>
`;
}
