// The "@" menu's list of pages.
import type { SuggestionMenuProps } from '@blocknote/react';
import type { PageLinkItem } from './pageLinkItems';

export function PageLinkMenu({ items, selectedIndex, onItemClick }: SuggestionMenuProps<PageLinkItem>) {
  return (
    <div className="doc-page-link-menu bn-suggestion-menu" role="listbox" aria-label="Ссылка на страницу">
      {items.length === 0 ? <div className="doc-page-link-menu__empty">Страниц не найдено</div> : null}
      {items.map((item, index) => (
        <button
          key={item.id}
          type="button"
          role="option"
          aria-selected={index === selectedIndex}
          className={`doc-page-link-menu__item${index === selectedIndex ? ' is-selected' : ''}`}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => onItemClick?.(item)}
        >
          <span className="doc-page-link-menu__title">{item.title}</span>
          <span className="doc-page-link-menu__path">{item.pathLabel}</span>
        </button>
      ))}
    </div>
  );
}
