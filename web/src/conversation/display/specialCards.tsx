// Cards drawn by other features (payments and orders, the credit top-up, markdown replies). They
// register here; until one does, its messages show their preview text.
import { createContext, useContext, type ReactNode } from 'react';
import type { LocalMessageRow, MessageEnvelope } from '../core';

export type SpecialCardRenderers = {
  payment?: (envelope: MessageEnvelope, row: LocalMessageRow) => ReactNode;
  premiumCheckout?: (envelope: MessageEnvelope, row: LocalMessageRow) => ReactNode;
  wooOrder?: (envelope: MessageEnvelope, row: LocalMessageRow) => ReactNode;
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
