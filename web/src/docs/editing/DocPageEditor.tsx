// The page editor: the title line above the block document, with autosave. Loaded as a chunk of
// its own (BlockNote and its theme are large) the first time a page opens.
import './arrayPolyfills';
import '@blocknote/core/fonts/inter.css';
import '@blocknote/mantine/style.css';
import './editor.css';
import { ru } from '@blocknote/core/locales';
import { BlockNoteView } from '@blocknote/mantine';
import { FormattingToolbarController, SuggestionMenuController, useCreateBlockNote } from '@blocknote/react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { upload_doc_asset } from '../model/assetUpload';
import { resolve_doc_file_url } from '../model/assetUrls';
import { has_unsafe_link, safe_document } from '../model/documentLinks';
import type { DocPageNode } from '../model/records';
import { safe_href } from '../model/safeHref';
import { index_tree } from '../tree/treeModel';
import { doc_change_summary, type BlockChange } from './changeSummary';
import { DocFormattingToolbar } from './DocFormattingToolbar';
import { install_placeholder_fallback } from './engineFallbacks';
import { docSchema, initial_document, type DocEditor } from './docSchema';
import { PageLinkContext } from './pageLinkContext';
import { page_link_items, type PageLinkItem } from './pageLinkItems';
import { PageLinkMenu } from './PageLinkMenu';
import { release_saver, saver_for, type PageSaver, type SaveStatus } from './pageSaver';
import { TitleField } from './TitleField';
import { UploadStatus, useUploads } from './uploads';
import { LinkIcon } from '../styles/docIcons';

install_placeholder_fallback(ru.placeholders);

const STALE_TEXT = 'Страница была обновлена. Обновите для загрузки последней версии.';
const STALE_SHOWN_MS = 6000;
const COPY_SHOWN_MS = 2500;

export type DocPageEditorProps = {
  pageId: string;
  initialTitle: string;
  initialContent: unknown;
  revision: number;
  readOnly: boolean;
  /** The page's deep link (pages of a topic only). */
  deepLink: string | null;
  isNarrow: boolean;
  focusTitle: boolean;
  theme: 'light' | 'dark';
  tree: readonly DocPageNode[];
  onTitlePreview(title: string): void;
  onSaveError(lastSavedTitle: string): void;
  onSaved(saved: { revision: number; last_edit_snippet: string | null; title: string }): void;
  onSaveStatus(status: SaveStatus): void;
  onOpenPage(pageId: string): void;
};

/** A file link opens through the resolver, and only where `safe_href` lets it. */
async function resolve_file(url: string): Promise<string> {
  const resolved = await resolve_doc_file_url(url);
  return safe_href(resolved) ?? '#';
}

export function DocPageEditor(props: DocPageEditorProps) {
  const { pageId, readOnly } = props;
  const eventsRef = useRef(props);
  eventsRef.current = props;
  const titleRef = useRef(props.initialTitle);
  const [stale, setStale] = useState(false);
  const [copyNote, setCopyNote] = useState<string | null>(null);
  const uploads = useUploads();
  const saverRef = useRef<PageSaver | null>(null);

  const editor = useCreateBlockNote(
    {
      schema: docSchema,
      dictionary: ru,
      initialContent: safe_document(initial_document(props.initialContent)) as never,
      uploadFile: async (file: File) => {
        const saver = saverRef.current;
        saver?.upload_started();
        const done = uploads.start(file.size || null);
        try {
          return await upload_doc_asset(pageId, file, done.progress);
        } finally {
          done.end();
          // The editor puts the address into its block after this promise settles; the held
          // save waits for that change, so it leaves with the uploaded address in it.
          setTimeout(() => saver?.upload_ended(), 0);
        }
      },
      resolveFileUrl: resolve_file,
    },
    [pageId],
  ) as unknown as DocEditor;

  // One saver per page, kept past this editor while its saves are not done.
  const saver = useMemo(() => {
    const made = saver_for(pageId, props.revision, props.initialTitle, () => ({ content: editor.document, title: titleRef.current }));
    saverRef.current = made;
    return made;
    // The revision and title only seed a new saver; later ones arrive through set_revision.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pageId, editor]);

  useEffect(() => {
    saver.set_revision(props.revision);
  }, [saver, props.revision]);

  useEffect(() => {
    saver.listen({
      onStatus: (status) => eventsRef.current.onSaveStatus(status),
      onSaved: (saved) => eventsRef.current.onSaved(saved),
      onStale: () => setStale(true),
      onFailed: (lastSavedTitle) => eventsRef.current.onSaveError(lastSavedTitle),
    });
    eventsRef.current.onSaveStatus(saver.currentStatus);
    return () => {
      // The page changes or the editor closes: a scheduled save leaves now, and its answer still
      // reaches the tree; the view shows the next page's status from here on.
      const onSaved = eventsRef.current.onSaved;
      saver.listen({ onSaved });
      saver.detach({ content: editor.document, title: titleRef.current });
      release_saver(saver);
      eventsRef.current.onSaveStatus('idle');
    };
  }, [saver, editor]);

  useEffect(() => {
    if (!stale) return;
    const timer = setTimeout(() => setStale(false), STALE_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [stale]);

  useEffect(() => {
    if (!copyNote) return;
    const timer = setTimeout(() => setCopyNote(null), COPY_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [copyNote]);

  const onChange = useCallback(
    (_editor: unknown, context: { getChanges(): unknown[] }) => {
      if (readOnly) return;
      const changes = context.getChanges() as Array<BlockChange & { block?: { id?: string } }>;
      // A link whose address may not be followed is kept as its text, whoever typed or pasted it.
      for (const change of changes) {
        if (change.type === 'delete' || !change.block?.id || !has_unsafe_link(change.block)) continue;
        const [clean] = safe_document([change.block]);
        editor.updateBlock(change.block.id, clean as never);
      }
      const summary = doc_change_summary(changes);
      if (summary) saver.add_summary(summary);
      saver.schedule();
    },
    [editor, saver, readOnly],
  );

  const onTitle = (title: string) => {
    titleRef.current = title;
    eventsRef.current.onTitlePreview(title);
    if (!readOnly) saver.schedule();
  };

  const focusFirstBlock = () => {
    const first = editor.document[0];
    if (!first) return;
    editor.setTextCursorPosition(first, 'start');
    editor.focus();
  };

  const continueAtEnd = () => {
    const last = editor.document[editor.document.length - 1];
    if (!last) return;
    editor.setTextCursorPosition(last, 'end');
    editor.focus();
  };

  const titleInput = useRef<HTMLTextAreaElement>(null);
  const focusTitleEnd = () => {
    const input = titleInput.current;
    if (!input) return;
    input.focus();
    input.setSelectionRange(input.value.length, input.value.length);
  };

  // From the first block, up on its first line or Backspace at the start of it when empty
  // moves to the end of the title.
  const onEditorKeyDown = (event: React.KeyboardEvent) => {
    if (event.key !== 'ArrowUp' && event.key !== 'Backspace') return;
    const position = editor.getTextCursorPosition();
    if (position.block.id !== editor.document[0]?.id) return;
    const selection = window.getSelection();
    if (!selection || selection.rangeCount === 0 || !selection.isCollapsed) return;
    if (event.key === 'Backspace') {
      const empty = Array.isArray(position.block.content) && position.block.content.length === 0;
      if (!empty) return;
      event.preventDefault();
      focusTitleEnd();
      return;
    }
    const blockElement = document.querySelector(`[data-id="${CSS.escape(position.block.id)}"]`);
    const caret = selection.getRangeAt(0).getClientRects()[0] ?? (selection.anchorNode?.parentElement?.getBoundingClientRect() ?? null);
    if (!blockElement || !caret) return;
    if (caret.top - blockElement.getBoundingClientRect().top > 4 + caret.height) return;
    event.preventDefault();
    focusTitleEnd();
  };

  const index = useMemo(() => index_tree(props.tree), [props.tree]);
  const getPageItems = useCallback(async (query: string) => page_link_items(index, props.tree, query), [index, props.tree]);
  const insertPageLink = (item: PageLinkItem) => {
    editor.insertInlineContent([{ type: 'pageLink', props: { pageId: item.id, pageTitle: item.title } }, ' '] as never);
  };

  const copyLink = async () => {
    if (!props.deepLink) return;
    try {
      await navigator.clipboard.writeText(props.deepLink);
      setCopyNote('Ссылка скопирована');
    } catch {
      setCopyNote('Не удалось скопировать');
    }
  };

  const linkHost = useMemo(() => ({ openPageId: pageId, openPage: (id: string) => eventsRef.current.onOpenPage(id) }), [pageId]);

  return (
    <div className={`doc-editor${props.isNarrow ? ' doc-editor--narrow' : ''}`} data-page-id={pageId}>
      <div className="doc-editor__head">
        {props.deepLink && !props.isNarrow ? (
          <button type="button" className="doc-editor__copy-link" aria-label="Скопировать ссылку на страницу" title="Скопировать ссылку на страницу" onClick={() => void copyLink()}>
            <LinkIcon />
          </button>
        ) : null}
        <TitleField
          inputRef={titleInput}
          initial={props.initialTitle}
          readOnly={readOnly}
          autoFocus={props.focusTitle}
          onChange={onTitle}
          onLeaveDown={focusFirstBlock}
        />
        {copyNote ? <div className="doc-editor__toast doc-page-copy-toast">{copyNote}</div> : null}
      </div>
      <UploadStatus uploads={uploads.state} />
      <PageLinkContext.Provider value={linkHost}>
        <div className="doc-editor__body" onKeyDownCapture={onEditorKeyDown}>
          <BlockNoteView editor={editor as never} editable={!readOnly} theme={props.theme} formattingToolbar={false} onChange={onChange as never}>
            {!readOnly ? <FormattingToolbarController formattingToolbar={DocFormattingToolbar} /> : null}
            {!readOnly && !props.isNarrow && props.tree.length > 0 ? (
              <SuggestionMenuController triggerCharacter="@" getItems={getPageItems} suggestionMenuComponent={PageLinkMenu} onItemClick={insertPageLink} />
            ) : null}
          </BlockNoteView>
        </div>
      </PageLinkContext.Provider>
      {!readOnly ? (
        <button type="button" className="doc-editor__continue" onClick={continueAtEnd}>
          Продолжить ввод в конце страницы
        </button>
      ) : null}
      <div className="doc-editor__tail" />
      {stale ? (
        <div className="doc-editor__toast doc-editor__toast--stale" role="status">
          {STALE_TEXT}
        </div>
      ) : null}
    </div>
  );
}
