// The library pane, "Недавнее": the library's latest edits as cards, each opening its page.
import { useEffect, useState } from 'react';
import { pick_avatar_url } from '../../session';
import { AvatarImage } from '../../ui';
import { load_recent_docs } from '../model/docsApi';
import type { DocRoot, RecentDocEntry } from '../model/records';
import { short_age_label } from './ageLabels';
import { card_title, snippet_for_display } from './recentText';
import { useMinuteClock } from './useMinuteClock';

const RECENT_SHOWN = 8;

type Props = { root: DocRoot; onOpen(pageId: string): void; reloadKey: unknown };

export function RecentPane({ root, onOpen, reloadKey }: Props) {
  const [entries, setEntries] = useState<RecentDocEntry[] | null>(null);
  const now = useMinuteClock();

  useEffect(() => {
    const controller = new AbortController();
    load_recent_docs(root, RECENT_SHOWN, controller.signal).then(
      (recent) => !controller.signal.aborted && setEntries(recent),
      () => !controller.signal.aborted && setEntries([]),
    );
    return () => controller.abort();
  }, [root, reloadKey]);

  return (
    <section className="doc-recent" aria-label="Недавнее">
      <h2 className="doc-recent__heading">Недавнее</h2>
      {entries !== null && entries.length === 0 ? <p className="doc-recent__empty">Пока нет недавних правок</p> : null}
      <div className="doc-recent__grid">
        {(entries ?? []).map((entry) => {
          const at = Date.parse(entry.updated_at);
          return (
            <article key={entry.id} className="doc-recent__card">
              <button type="button" className="doc-recent__open" onClick={() => onOpen(entry.id)}>
                <span className="doc-recent__title">{card_title(entry.title)}</span>
                <span className="doc-recent__snippet">{snippet_for_display(entry.last_edit_snippet)}</span>
              </button>
              <footer className="doc-recent__meta">
                <AvatarImage sources={pick_avatar_url(entry.editor.avatar, 'list')} name={entry.editor.username} className="doc-recent__avatar" />
                <span className="doc-recent__age">{Number.isFinite(at) ? short_age_label(at, now) : ''}</span>
                {entry.parent_id ? (
                  <button type="button" className="doc-recent__parent" onClick={() => onOpen(entry.parent_id!)}>
                    в {card_title(entry.parent_title ?? '')}
                  </button>
                ) : (
                  <span className="doc-recent__parent">В{'\u00a0'}корне</span>
                )}
              </footer>
            </article>
          );
        })}
      </div>
    </section>
  );
}
