// "Публичная ссылка": the page's public links, publishing a new one, copying and revoking.
import { useCallback, useEffect, useState } from 'react';
import { DialogFrame } from '../../ui';
import { list_publish_links, publish_doc_page, revoke_publish_link } from '../model/docsApi';
import type { DocPublishLink } from '../model/records';
import { public_page_url } from './links';

type Props = { pageId: string; onChanged(): void; onClose(): void };

export function PublishDialog({ pageId, onChanged, onClose }: Props) {
  const [links, setLinks] = useState<DocPublishLink[] | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      setLinks(await list_publish_links(pageId));
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
      setLinks([]);
    }
  }, [pageId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const run = async (step: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await step();
      await reload();
      onChanged();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setBusy(false);
    }
  };

  const copy = async (url: string) => {
    try {
      await navigator.clipboard.writeText(url);
    } catch {
      setError('Не удалось скопировать в буфер обмена.');
    }
  };

  return (
    <DialogFrame label="Публичная ссылка" isBusy={busy} onClose={onClose} className="doc-publish">
      {links === null ? <p>Загрузка…</p> : null}
      {links !== null && links.length === 0 ? <p className="doc-publish__none">Страница не опубликована</p> : null}
      {(links ?? []).map((link) => {
        const url = public_page_url(link.public_token);
        return (
          <div key={link.id} className="doc-publish__link">
            <input className="doc-publish__url" readOnly value={url} aria-label="Публичный адрес" onFocus={(event) => event.target.select()} />
            <div className="doc-publish__row">
              <span>Вложенные: {link.include_descendants ? 'да' : 'нет'}</span>
              <button type="button" onClick={() => void copy(url)}>
                Скопировать
              </button>
              <button type="button" disabled={busy} onClick={() => void run(() => revoke_publish_link(pageId, link.id))}>
                Отозвать
              </button>
            </div>
          </div>
        );
      })}
      {error ? (
        <p className="dialog-frame__error" role="alert">
          {error}
        </p>
      ) : null}
      <div className="dialog-frame__actions">
        <button type="button" disabled={busy} onClick={onClose}>
          Закрыть
        </button>
        <button type="button" disabled={busy} onClick={() => void run(() => publish_doc_page(pageId, false))}>
          {busy ? 'Публикация…' : 'Опубликовать'}
        </button>
      </div>
    </DialogFrame>
  );
}
