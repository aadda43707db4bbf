// The inline link to another page of the library: "@" and the page's title, edited as one piece.
// It opens the page through the host, never as an address, so nothing in it can become a link
// out of the app.
import { createReactInlineContentSpec } from '@blocknote/react';
import type { KeyboardEvent } from 'react';
import { shown_title } from '../model/pageNodes';
import { usePageLinkHost } from './pageLinkContext';

function PageLinkChip({ pageId, pageTitle }: { pageId: string; pageTitle: string }) {
  const { openPageId, openPage } = usePageLinkHost();
  const title = shown_title(pageTitle);
  const navigable = openPage !== null && pageId !== '' && pageId !== openPageId;
  if (!navigable) {
    return <span className="doc-page-link-inline">@{title}</span>;
  }
  const open = () => openPage(pageId);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    open();
  };
  return (
    <span
      className="doc-page-link-inline doc-page-link-inline--navigable"
      role="link"
      tabIndex={0}
      title={`Открыть страницу: ${title}`}
      onClick={(event) => {
        event.preventDefault();
        open();
      }}
      onKeyDown={onKeyDown}
    >
      @{title}
    </span>
  );
}

export const PageLinkInline = createReactInlineContentSpec(
  {
    type: 'pageLink',
    propSchema: { pageId: { default: '' }, pageTitle: { default: '' } },
    content: 'none',
  } as const,
  {
    render: ({ inlineContent }) => <PageLinkChip pageId={inlineContent.props.pageId} pageTitle={inlineContent.props.pageTitle} />,
  },
);
