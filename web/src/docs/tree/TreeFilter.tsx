// The desktop tree's search by page names: hits open their page.
import { useMemo, useState } from 'react';
import type { DocPageNode } from '../model/records';
import { filter_tree } from './treeFilter';
import type { TreeIndex } from './treeModel';

type Props = { index: TreeIndex; tree: readonly DocPageNode[]; onOpen(pageId: string): void; onClose(): void };

export function TreeFilter({ index, tree, onOpen, onClose }: Props) {
  const [text, setText] = useState('');
  const hits = useMemo(() => filter_tree(index, tree, text), [index, tree, text]);
  return (
    <div className="doc-tree-filter">
      <input
        className="doc-tree-filter__input"
        autoFocus
        value={text}
        placeholder="поиск по названиям страниц…"
        aria-label="Поиск по названиям страниц"
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Escape') onClose();
        }}
      />
      {text.trim() === '' ? <p className="doc-tree-filter__note">Введите название страницы</p> : null}
      {text.trim() !== '' && hits.length === 0 ? <p className="doc-tree-filter__note">Ничего не найдено</p> : null}
      {hits.length > 0 ? (
        <ul className="doc-tree-filter__hits">
          {hits.map((hit) => (
            <li key={hit.id}>
              <button type="button" className="doc-tree-filter__hit" onClick={() => onOpen(hit.id)}>
                <span className="doc-tree-filter__title">{hit.title}</span>
                <span className="doc-tree-filter__path">{hit.path}</span>
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
