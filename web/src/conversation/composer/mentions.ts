// Mention hints of workspace topics: the query after the last "@" of the first line, and the
// members whose user name starts with it.

const QUERY_CHARS = /^[A-Za-z0-9_]*$/;
const MAX_QUERY = 32;
const MAX_SUGGESTIONS = 40;

export type MentionQuery = { query: string; start: number; end: number };

/** The mention being typed, or null; none while editing, with an attachment, or for a command. */
export function mention_query(text: string, blocked: { isEditing: boolean; hasAttachment: boolean }): MentionQuery | null {
  if (blocked.isEditing || blocked.hasAttachment) return null;
  const firstLine = text.split('\n')[0];
  if (firstLine.trimStart().startsWith('/')) return null;
  const at = firstLine.lastIndexOf('@');
  if (at === -1) return null;
  if (at > 0 && !/[ \t(]/.test(firstLine[at - 1])) return null;
  const query = firstLine.slice(at + 1);
  if (query.length > MAX_QUERY || !QUERY_CHARS.test(query)) return null;
  return { query, start: at, end: firstLine.length };
}

export type MemberLike = { user_id: string; username: string; role: string; isAiBot?: boolean };
export type HintItem = { id: string; template: string; description: string };

const collator = new Intl.Collator('en');

function role_label(member: MemberLike): string {
  if (member.isAiBot) return 'Вирт ¤';
  if (member.role === 'owner') return 'владелец';
  if (member.role === 'admin') return 'админ';
  return 'участник';
}

export function mention_suggestions(members: readonly MemberLike[], query: string): HintItem[] {
  const needle = query.toLowerCase();
  return members
    .filter((member) => member.username.toLowerCase().startsWith(needle))
    .sort((a, b) => collator.compare(a.username, b.username))
    .slice(0, MAX_SUGGESTIONS)
    .map((member) => ({ id: member.user_id, template: `@${member.username}`, description: role_label(member) }));
}

/** The text with the typed mention replaced by "@name " and the caret after it. */
export function apply_mention(text: string, query: MentionQuery, username: string): { text: string; caret: number } {
  const inserted = `@${username} `;
  return { text: text.slice(0, query.start) + inserted + text.slice(query.end), caret: query.start + inserted.length };
}
