// What an inline page link needs from the page it is drawn in: which page is open (a link to it
// is not a link) and how another page is opened. The public viewer provides no opener.
import { createContext, useContext } from 'react';

export type PageLinkHost = { openPageId: string | null; openPage: ((pageId: string) => void) | null };

export const PageLinkContext = createContext<PageLinkHost>({ openPageId: null, openPage: null });

export const usePageLinkHost = () => useContext(PageLinkContext);
