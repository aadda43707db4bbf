// Vite plugin: writes the six legal pages, "robots.txt" and "sitemap.xml" into the build folder
// as plain files, from the document texts beside it and the build settings of the profile.
import { readFileSync } from 'node:fs';
import type { Plugin } from 'vite';
import type { BuildSettings } from '../../../buildSettings';
import { LEGAL_DOCUMENTS, legal_file_name } from './legalDocuments';
import { render_legal_page } from './legalPage';
import { render_robots, render_sitemap } from './siteFiles';

export function document_text(fileName: string): string {
  return readFileSync(new URL(`./documents/${fileName.replace(/\.html$/, '.txt')}`, import.meta.url), 'utf8');
}

/** Every file the site adds to the build folder, by name. */
export function site_files(settings: BuildSettings): Map<string, string> {
  const files = new Map<string, string>();
  for (const document of LEGAL_DOCUMENTS) {
    const name = legal_file_name(document);
    files.set(name, render_legal_page(document, document_text(name), settings));
  }
  files.set('robots.txt', render_robots(settings.second_edition_origin));
  files.set('sitemap.xml', render_sitemap(settings.second_edition_origin));
  return files;
}

export function legal_pages(settings: BuildSettings): Plugin {
  return {
    name: 'zev-legal-pages',
    apply: 'build',
    generateBundle() {
      for (const [fileName, source] of site_files(settings)) this.emitFile({ type: 'asset', fileName, source });
    },
  };
}
