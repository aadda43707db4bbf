// The public viewer: a published page (and, when the link includes them, its descendants) for
// people without an account, read-only.
import '../editing/arrayPolyfills';
import { ru } from '@blocknote/core/locales';
import { BlockNoteView } from '@blocknote/mantine';
import { useCreateBlockNote } from '@blocknote/react';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { buildSettings } from '../../buildSettings';
import { docSchema, initial_document } from '../editing/docSchema';
import { install_placeholder_fallback } from '../editing/engineFallbacks';
import { public_file_url } from '../model/assetPaths';
import { safe_document } from '../model/documentLinks';
import { shown_title } from '../model/pageNodes';
import { safe_href } from '../model/safeHref';
import { ancestors_of, index_tree } from '../tree/treeModel';
import { visible_rows } from '../tree/visibleRows';
import { load_public_doc, PublicDocNotFoundError, type PublicDocAnswer } from './publicApi';
import { parse_public_path, public_path, type PublicRoute } from './publicRoute';
import { byline_date, public_path_label, reading_time_label, short_date } from './publicText';

install_placeholder_fallback(ru.placeholders);

const NOT_FOUND_TEXT = 'Страница не найдена или ссылка отозвана.';
const BAD_ADDRESS_TEXT = 'Неверный адрес страницы.';

type State = { answer: PublicDocAnswer | null; error: string | null; loading: boolean };

export function PublicViewer() {
  const [route, setRoute] = useState<PublicRoute | null>(() => parse_public_path(window.location.pathname));
  const [state, setState] = useState<State>({ answer: null, error: null, loading: route !== null });
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());

  useEffect(() => {
    const onPop = () => setRoute(parse_public_path(window.location.pathname));
    window.addEventListener('popstate', onPop);
    return () => window.removeEventListener('popstate', onPop);
  }, []);

  useEffect(() => {
    if (!route) return;
    const controller = new AbortController();
    setState((current) => ({ ...current, loading: true, error: null }));
    load_public_doc(route.token, route.pageId, controller.signal).then(
      (answer) => {
        if (controller.signal.aborted) return;
        setState({ answer, error: null, loading: false });
        if (route.pageId === null) window.history.replaceState(window.history.state, '', public_path(route.token, answer.page.id));
      },
      (error: unknown) => {
        if (controller.signal.aborted) return;
        const text = error instanceof PublicDocNotFoundError ? NOT_FOUND_TEXT : error instanceof Error ? error.message : String(error);
        setState({ answer: null, error: text, loading: false });
      },
    );
    return () => controller.abort();
  }, [route]);

  const answer = state.answer;
  const index = useMemo(() => index_tree(answer?.tree ?? []), [answer]);
  const shownId = answer?.page.id ?? null;

  useEffect(() => {
    if (!shownId) return;
    const ancestors = ancestors_of(index, shownId).map((node) => node.id);
    if (ancestors.length === 0) return;
    setExpanded((current) => new Set([...current, ...ancestors]));
  }, [index, shownId]);

  const choose = useCallback(
    (pageId: string) => {
      if (!route) return;
      window.history.pushState(null, '', public_path(route.token, pageId));
      setRoute({ token: route.token, pageId });
    },
    [route],
  );

  const toggle = (pageId: string) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (next.has(pageId)) next.delete(pageId);
      else next.add(pageId);
      return next;
    });

  const showTree = !state.loading && !state.error && answer && answer.tree && answer.tree.length > 0;
  const rows = showTree ? visible_rows(index, expanded) : [];
  const parent = answer ? index.byId.get(index.byId.get(answer.page.id)?.parent_id ?? '') ?? null : null;

  return (
    <div className="public-doc">
      <header className="public-doc__header">
        <a href="/" className="public-doc__home">
          tavrick
        </a>
        {route && shownId ? <span className="public-doc__path">{public_path_label(route.token, shownId)}</span> : null}
        {answer ? <span className="public-doc__date">{short_date(answer.page.updated_at)}</span> : null}
      </header>
      <div className={`public-doc__layout${showTree ? '' : ' public-doc__layout--single'}`}>
        {showTree ? (
          <nav className="public-doc__tree" aria-label="Страницы">
            <ul>
              {rows.map((row) => (
                <li key={row.node.id} style={{ paddingLeft: `${row.depth * 16}px` }} className={row.node.id === shownId ? 'is-current' : undefined}>
                  <button
                    type="button"
                    className="public-doc__toggle"
                    disabled={!row.hasChildren}
                    aria-label={row.hasChildren ? (expanded.has(row.node.id) ? 'Свернуть' : 'Развернуть') : undefined}
                    onClick={() => toggle(row.node.id)}
                  >
                    {row.hasChildren ? (expanded.has(row.node.id) ? '▼' : '▶') : '·'}
                  </button>
                  <button type="button" className="public-doc__tree-title" aria-current={row.node.id === shownId ? 'page' : undefined} onClick={() => choose(row.node.id)}>
                    {shown_title(row.node.title.trim())}
                  </button>
                </li>
              ))}
            </ul>
          </nav>
        ) : null}
        <main className="public-doc__content">
          {!route ? <p className="public-doc__message">{BAD_ADDRESS_TEXT}</p> : null}
          {route && state.loading ? (
            <div className="public-doc__skeleton" aria-busy="true">
              <span />
              <span />
              <span />
            </div>
          ) : null}
          {route && !state.loading && state.error ? <p className="public-doc__message">{state.error}</p> : null}
          {route && !state.loading && !state.error && answer ? <PublicPage key={answer.page.id} answer={answer} token={route.token} kicker={parent ? parent.title.trim() : null} /> : null}
        </main>
      </div>
      <footer className="public-doc__footer">
        <span>
          Создано в{' '}
          <a href={safe_href(buildSettings.public_web_origin) ?? '/'} target="_blank" rel="noopener noreferrer">
            tavrick
          </a>
        </span>
        {shownId ? <span>{Array.from(shownId).slice(0, 8).join('')}</span> : null}
      </footer>
    </div>
  );
}

function PublicPage({ answer, token, kicker }: { answer: PublicDocAnswer; token: string; kicker: string | null }) {
  const { page } = answer;
  const document = useMemo(() => safe_document(initial_document(page.content_json)), [page.content_json]);
  const editor = useCreateBlockNote({
    schema: docSchema,
    dictionary: ru,
    initialContent: document as never,
    resolveFileUrl: async (url: string) => safe_href(public_file_url(token, url)) ?? '#',
  });
  const reading = reading_time_label(document);
  const created = byline_date(page.created_at);
  const byline = [
    page.created_by_username ? (
      <span key="author">
        {page.created_by_username}
        <b>@tavrick</b>
      </span>
    ) : null,
    created ? <span key="created">{created}</span> : null,
    reading ? <span key="reading">{reading}</span> : null,
  ].filter(Boolean);
  return (
    <article className="public-doc__page">
      {kicker ? <div className="public-doc__kicker">{shown_title(kicker)}</div> : null}
      <h1 className="public-doc__title">{shown_title(page.title.trim())}</h1>
      {byline.length > 0 ? (
        <div className="public-doc__byline">
          {byline.map((part, index) => (
            <span key={index}>
              {index > 0 ? ' · ' : ''}
              {part}
            </span>
          ))}
        </div>
      ) : null}
      <BlockNoteView editor={editor as never} editable={false} theme="light" sideMenu={false} formattingToolbar={false} slashMenu={false} />
    </article>
  );
}
