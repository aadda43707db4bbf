// The first screen (sign-in) must not carry the signed-in layout: its screens load on demand. One
// static import of an index that re-exports a screen is enough to pull the screen, and all it
// imports, back into the start's chunks, so the static import graph from the entry is checked.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const web = resolve(__dirname, '../..');
const ENTRY = join(web, 'src/main.tsx');

function resolve_module(from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = resolve(dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, join(base, 'index.ts'), join(base, 'index.tsx')]) {
    if (/\.tsx?$/.test(candidate) && existsSync(candidate)) return candidate;
  }
  return null;
}

/** Modules a file imports or re-exports for their values; type-only edges and import() are left out. */
function static_imports(file: string): string[] {
  const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, false);
  const found: string[] = [];
  for (const statement of source.statements) {
    let specifier: ts.Expression | undefined;
    if (ts.isImportDeclaration(statement) && !statement.importClause?.isTypeOnly) specifier = statement.moduleSpecifier;
    if (ts.isExportDeclaration(statement) && !statement.isTypeOnly) specifier = statement.moduleSpecifier;
    if (!specifier || !ts.isStringLiteral(specifier)) continue;
    const target = resolve_module(file, specifier.text);
    if (target) found.push(target);
  }
  return found;
}

function static_graph(entry: string): Set<string> {
  const seen = new Set([entry]);
  const queue = [entry];
  while (queue.length) {
    for (const next of static_imports(queue.shift()!)) {
      if (!seen.has(next)) {
        seen.add(next);
        queue.push(next);
      }
    }
  }
  return seen;
}

// The signed-in layout and the screens its slots load on demand.
const ON_DEMAND = [
  'src/app/layout/MainShell.tsx',
  'src/app/layout/signedInLayout.ts',
  'src/conversation/index.ts',
  'src/conversation/view/',
  'src/conversation/sidebar/',
  'src/conversation/forward/',
  'src/workspaces/sidebar/',
  'src/workspaces/topics/TopicRail.tsx',
  'src/workspaces/topics/WorkspaceTopicsScreen.tsx',
  'src/workspaces/topics/dialogs/',
  'src/vaults/VaultsSection.tsx',
  'src/updates/UpdateBanners.tsx',
  'src/session/auth/ResetPasswordPage.tsx',
];

describe('the first screen', () => {
  it('imports none of the screens that load on demand', () => {
    const reached = [...static_graph(ENTRY)].map((file) => relative(web, file).replaceAll('\\', '/'));
    expect(reached.length).toBeGreaterThan(50);
    expect(reached.filter((file) => ON_DEMAND.some((prefix) => file.startsWith(prefix)))).toEqual([]);
  });
});
