// "Поиск": full-text search of the library (or of every library of the workspace), with the
// recent queries and recently opened pages kept on this device.
import { useEffect, useState } from 'react';
import { search_docs, type SearchScope } from '../model/docsApi';
import { doc_root_key, shown_title, type DocRoot, type DocSearchResult } from '../model/records';
import { relative_time_label } from '../recent/ageLabels';
import { useMinuteClock } from '../recent/useMinuteClock';
import { render_search_highlight } from './highlight';
import {
  add_recent_page,
  add_recent_query,
  clear_recent_queries,
  read_recent_pages,
  read_recent_queries,
  remove_recent_query,
  type RecentPage,
} from './searchStore';

const SEARCH_DELAY_MS = 200;
const SEARCH_LIMIT = 20;

export type SearchHitTarget = { pageId: string; topicId: string | null };

type Props = {
  root: DocRoot;
  /** The library's topic name, for the scope switch of a workspace library. */
  topicName: string | null;
  /** How many documentation topics the workspace has (the hint for the workspace scope). */
  topicCount: number;
  onOpen(target: SearchHitTarget): void;
  onClose(): void;
};

type Found = { query: string; results: DocSearchResult[]; total: number } | null;

export function SearchSheet({ root, topicName, topicCount, onOpen, onClose }: Props) {
  const rootKey = doc_root_key(root);
  const [text, setText] = useState('');
  const [query, setQuery] = useState('');
  const [scope, setScope] = useState<SearchScope>('library');
  const [found, setFound] = useState<Found>(null);
  const [searching, setSearching] = useState(false);
  const [queries, setQueries] = useState<string[]>([]);
  const [pages, setPages] = useState<RecentPage[]>([]);
  const now = useMinuteClock();
  const ownTopic = root.kind === 'workspace' ? root.topicId : null;

  useEffect(() => {
    void read_recent_queries(rootKey).then(setQueries, () => undefined);
    void read_recent_pages(rootKey).then(setPages, () => undefined);
  }, [rootKey]);

  useEffect(() => {
    const timer = setTimeout(() => setQuery(text.trim()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text]);

  useEffect(() => {
    if (Array.from(query).length < 2) {
      setFound(null);
      return;
    }
    const controller = new AbortController();
    setSearching(true);
    search_docs(root, query, { scope, limit: SEARCH_LIMIT, signal: controller.signal }).then(
      (answer) => {
        if (controller.signal.aborted) return;
        setFound({ query, ...answer });
        setSearching(false);
      },
      () => {
        if (controller.signal.aborted) return;
        setFound({ query, results: [], total: 0 });
        setSearching(false);
      },
    );
    return () => controller.abort();
  }, [root, query, scope]);

  const openHit = (hit: DocSearchResult) => {
    void add_recent_page(rootKey, {
      id: hit.id,
      title: hit.title,
      at: Date.now(),
      pathLabel: hit.path.length > 0 ? hit.path.join(' / ') : null,
      themeId: hit.theme_id,
      themeName: hit.theme_name,
      via: 'view',
    }).catch(() => undefined);
    onOpen({ pageId: hit.id, topicId: hit.theme_id });
  };

  const short = Array.from(text.trim()).length < 2;
  return (
    <div className="doc-search-sheet" role="dialog" aria-label="Поиск">
      <div className="doc-search-sheet__head">
        <h2>Поиск</h2>
        <button type="button" className="doc-search-sheet__close" aria-label="Закрыть" onClick={onClose}>
          ×
        </button>
      </div>
      <input
        className="doc-search-sheet__input"
        autoFocus
        value={text}
        placeholder="Название или текст на странице…"
        aria-label="Название или текст на странице"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') onClose();
          if (event.key === 'Enter') void add_recent_query(rootKey, text).then(setQueries, () => undefined);
        }}
      />
      {root.kind === 'workspace' ? (
        <div className="doc-search-sheet__scope" role="radiogroup" aria-label="Где искать">
          <button type="button" role="radio" aria-checked={scope === 'library'} onClick={() => setScope('library')}>
            Библиотека «{topicName ?? ''}»
          </button>
          <button type="button" role="radio" aria-checked={scope === 'workspace'} onClick={() => setScope('workspace')}>
            Пространство
          </button>
        </div>
      ) : null}
      {scope === 'workspace' && topicCount > 1 ? (
        <p className="doc-search-sheet__hint">Найденные страницы из других библиотек откроются после переключения библиотеки.</p>
      ) : null}
      {short ? (
        <RecentLists
          queries={queries}
          pages={pages}
          now={now}
          ownTopic={ownTopic}
          onQuery={setText}
          onRemoveQuery={(item) => void remove_recent_query(rootKey, item).then(setQueries, () => undefined)}
          onClear={() => void clear_recent_queries(rootKey).then(setQueries, () => undefined)}
          onOpen={(page) => onOpen({ pageId: page.id, topicId: page.themeId })}
        />
      ) : (
        <div className="doc-search-sheet__results" aria-live="polite">
          {searching || found === null ? <p className="doc-search-sheet__note">Поиск…</p> : null}
          {!searching && found !== null ? <p className="doc-search-sheet__note">{found.results.length === 0 ? 'Ничего не найдено' : `Найдено: ${found.total}`}</p> : null}
          <ul className="doc-search-sheet__hits">
            {(found?.results ?? []).map((hit) => (
              <li key={hit.id}>
                <button type="button" className="doc-search-sheet__hit" onClick={() => openHit(hit)}>
                  {scope === 'workspace' && hit.theme_name ? <span className="doc-search-sheet__topic">{hit.theme_name}</span> : null}
                  {hit.path.length > 0 ? <span className="doc-search-sheet__path">{hit.path.join(' / ')}</span> : null}
                  <span className="doc-search-sheet__title">{hit.title_highlighted ? render_search_highlight(hit.title_highlighted) : shown_title(hit.title)}</span>
                  <span className="doc-search-sheet__snippet">{render_search_highlight(hit.snippet)}</span>
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}

type ListsProps = {
  queries: string[];
  pages: RecentPage[];
  now: number;
  ownTopic: string | null;
  onQuery(query: string): void;
  onRemoveQuery(query: string): void;
  onClear(): void;
  onOpen(page: RecentPage): void;
};

function RecentLists({ queries, pages, now, ownTopic, onQuery, onRemoveQuery, onClear, onOpen }: ListsProps) {
  if (queries.length === 0 && pages.length === 0) {
    return <p className="doc-search-sheet__note">Ищите по названию страницы или тексту внутри</p>;
  }
  return (
    <div className="doc-search-sheet__recent">
      {queries.length > 0 ? (
        <section>
          <div className="doc-search-sheet__section-head">
            <h3>Недавние запросы</h3>
            <button type="button" onClick={onClear}>
              Очистить
            </button>
          </div>
          <ul>
            {queries.map((item) => (
              <li key={item} className="doc-search-sheet__query">
                <button type="button" title="Повторить поиск" onClick={() => onQuery(item)}>
                  {item}
                </button>
                <button type="button" aria-label={`Удалить запрос ${item}`} onClick={() => onRemoveQuery(item)}>
                  ×
                </button>
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {pages.length > 0 ? (
        <section>
          <h3>Недавно открывали</h3>
          <ul>
            {pages.map((page) => {
              const where = [page.themeId && page.themeId !== ownTopic ? page.themeName : null, page.pathLabel].filter(Boolean).join(' · ');
              return (
                <li key={page.id}>
                  <button type="button" className="doc-search-sheet__page" onClick={() => onOpen(page)}>
                    <span className="doc-search-sheet__title">
                      {page.title}
                      {page.via === 'edit' ? <span aria-label="правка"> ✎</span> : null}
                    </span>
                    <span className="doc-search-sheet__time">{relative_time_label(page.at, now)}</span>
                    <span className="doc-search-sheet__path">{where || 'Страница'}</span>
                  </button>
                </li>
              );
            })}
          </ul>
        </section>
      ) : null}
    </div>
  );
}
