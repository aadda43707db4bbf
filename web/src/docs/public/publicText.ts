// The public viewer's texts: the shortened address, dates, and the reading time.

const short = (text: string) => (Array.from(text).length > 8 ? `${Array.from(text).slice(0, 8).join('')}…` : text);

/** "/p/" + the token (8 characters and "…" when longer) + "/" + the page id's first 8 and "…". */
export function public_path_label(token: string, pageId: string): string {
  return `/p/${short(token)}/${Array.from(pageId).slice(0, 8).join('')}…`;
}

/** "dd.MM.yy", or "" for a text that is no date. */
export function short_date(iso: string): string {
  const at = new Date(iso);
  if (iso === '' || Number.isNaN(at.getTime())) return '';
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(at.getDate())}.${two(at.getMonth() + 1)}.${two(at.getFullYear() % 100)}`;
}

/** Two-digit day, short month and full year in Russian, without any ".". */
export function byline_date(iso: string): string {
  const at = new Date(iso);
  if (iso === '' || Number.isNaN(at.getTime())) return '';
  const text = new Intl.DateTimeFormat('ru-RU', { day: '2-digit', month: 'short', year: 'numeric' }).format(at);
  return text.replace(/\./g, '').replace(/\s*г$/, '').trim();
}

/** The words of all text runs of a document, children included. */
export function count_words(document: unknown): number {
  let words = 0;
  const stack: unknown[] = [document];
  while (stack.length > 0) {
    const current = stack.pop();
    if (Array.isArray(current)) {
      stack.push(...current);
    } else if (current && typeof current === 'object') {
      const node = current as Record<string, unknown>;
      if (node.type === 'text' && typeof node.text === 'string') {
        words += node.text.split(/\s+/).filter((word) => word !== '').length;
        continue;
      }
      for (const value of Object.values(node)) if (value && typeof value === 'object') stack.push(value);
    }
  }
  return words;
}

/** Below 50 words nothing; otherwise max(1, round(words / 200)) and " мин". */
export function reading_time_label(document: unknown): string | null {
  const words = count_words(document);
  if (words < 50) return null;
  return `${Math.max(1, Math.round(words / 200))} мин`;
}
