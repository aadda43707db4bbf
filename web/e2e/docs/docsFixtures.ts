// What the documentation tests make through the service's REST calls, and the corpus of links
// that must never become live in a page.
import type { Page } from 'playwright-core';

export type Seeded = { users: { username: string; user_id: string; token: string }[]; vaults: { id: string }[] };

type Root = { kind: 'vault'; vaultId: string } | { kind: 'workspace'; workspaceId: string; topicId: string };

type Node = { id: string; parent_id: string | null; title: string; revision: number };

/** Links written by other people, in every disguise; only the first is allowed. */
export const HOSTILE_HREFS = [
  'javascript:alert(1)',
  'JaVaScRiPt:alert(2)',
  '  javascript:alert(3)',
  'java\tscript:alert(4)',
  'data:text/html,<script>alert(5)</script>',
  'vbscript:msgbox(6)',
  '//evil.example/7',
];

export function hostile_document(): unknown[] {
  const link = (href: string) => ({ type: 'link', href, content: [{ type: 'text', text: `label ${href.trim().slice(0, 6)}`, styles: {} }] });
  return [
    { type: 'paragraph', content: [link('https://example.com/ok')], children: [] },
    ...HOSTILE_HREFS.map((href) => ({ type: 'paragraph', content: [{ type: 'text', text: 'see ', styles: {} }, link(href)], children: [] })),
    { type: 'paragraph', content: [{ type: 'text', text: '<script>window.__docs_pwned = 1</script>', styles: {} }], children: [] },
  ];
}

/** Every href of the links inside `scope`. */
export function live_hrefs(page: Page, scope: string): Promise<string[]> {
  return page.$$eval(`${scope} a[href]`, (anchors) => anchors.map((anchor) => anchor.getAttribute('href') ?? ''));
}

export function docs_api(origin: string, token: string, root: Root) {
  const headers = { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' };
  const query = root.kind === 'vault' ? `vaultId=${root.vaultId}` : `workspaceId=${root.workspaceId}&topicId=${root.topicId}`;
  const json = async <T>(res: Response): Promise<T> => (await res.json()) as T;
  return {
    async tree(): Promise<Node[]> {
      return (await json<{ tree: Node[] }>(await fetch(`${origin}/api/docs/tree?${query}`, { headers }))).tree;
    },
    async page(id: string): Promise<Node & { content_json: unknown }> {
      return (await json<{ page: Node & { content_json: unknown } }>(await fetch(`${origin}/api/docs/pages/${id}`, { headers }))).page;
    },
    async page_titled(title: string): Promise<(Node & { content_json: unknown }) | null> {
      const node = (await this.tree()).find((candidate) => candidate.title === title);
      return node ? this.page(node.id) : null;
    },
    async create(title: string, parentId?: string): Promise<Node> {
      const res = await fetch(`${origin}/api/docs/pages`, { method: 'POST', headers, body: JSON.stringify({ root, title, ...(parentId ? { parentId } : {}) }) });
      return (await json<{ page: Node }>(res)).page;
    },
    async save(id: string, revision: number, title: string, content: unknown[]): Promise<number> {
      const res = await fetch(`${origin}/api/docs/pages/${id}`, {
        method: 'PATCH',
        headers: { ...headers, 'If-Match': String(revision) },
        body: JSON.stringify({ title, content_json: content }),
      });
      await res.arrayBuffer();
      return res.status;
    },
  };
}
