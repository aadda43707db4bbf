// Cards drawn by features that are not built yet (the credit top-up, markdown replies). They
// register here; until one does, its messages show their preview text. Payment and order cards
// are ports of their own (see ../featurePorts.ts).
import { createContext, useContext, type ReactNode } from 'react';
import type { LocalMessageRow, MessageEnvelope } from '../core';

/** What a card drawn inside a message bubble gets. */
export type MessageCardProps = { envelope: MessageEnvelope; row: LocalMessageRow };

export type SpecialCardRenderers = {
  premiumCheckout?: (envelope: MessageEnvelope, row: LocalMessageRow) => ReactNode;
  /** AI replies that are not emoji-only, once they have finished. */
  markdown?: (text: string) => ReactNode;
};

const SpecialCardsContext = createContext<SpecialCardRenderers>({});

export function SpecialCardsProvider({ renderers, children }: { renderers: SpecialCardRenderers; children: ReactNode }) {
  return <SpecialCardsContext.Provider value={renderers}>{children}</SpecialCardsContext.Provider>;
}

export function useSpecialCards(): SpecialCardRenderers {
  return useContext(SpecialCardsContext);
}
