// What the integrations dialog shows, loaded together: the bank's and the cash register's status
// and both binding lists. A part that fails to load keeps what it showed; the first failure goes to
// the dialog's message line, which every load clears. The workspace's chat topics load once a
// section that chooses a topic is open.
import { useCallback, useEffect, useRef, useState } from 'react';
import { list_topics } from '../../topicApi';
import { fetch_bank_status, fetch_kassa_status, list_bindings } from '../api/integrationsApi';
import type { BankStatus, KassaStatus, WebhookBinding } from '../api/records';

export type TopicChoice = { id: string; name: string };

export type Messages = { error: string | null; notice: string | null };

export type IntegrationsData = {
  bank: BankStatus | null;
  kassa: KassaStatus | null;
  shopBindings: WebhookBinding[] | null;
  formBindings: WebhookBinding[] | null;
  isLoading: boolean;
  /** Counts the loads that ended; what is shown "until the next load" remembers the one it came with. */
  generation: number;
  messages: Messages;
  /** Loads everything again; ends, with the new generation, once the screen holds the new state. */
  reload(): Promise<number>;
  showError(error: unknown): void;
  showNotice(text: string): void;
};

export const message_of = (error: unknown): string => (error instanceof Error ? error.message : String(error));

export function useIntegrationsData(workspaceId: string): IntegrationsData {
  const [bank, setBank] = useState<BankStatus | null>(null);
  const [kassa, setKassa] = useState<KassaStatus | null>(null);
  const [shopBindings, setShopBindings] = useState<WebhookBinding[] | null>(null);
  const [formBindings, setFormBindings] = useState<WebhookBinding[] | null>(null);
  const [isLoading, setLoading] = useState(true);
  const [messages, setMessages] = useState<Messages>({ error: null, notice: null });
  const [generation, setGeneration] = useState(0);
  const loads = useRef(0);
  const isMounted = useRef(true);
  useEffect(
    () => () => {
      isMounted.current = false;
    },
    [],
  );

  const reload = useCallback(async () => {
    setMessages({ error: null, notice: null });
    setLoading(true);
    const results = await Promise.allSettled([
      fetch_bank_status(workspaceId),
      fetch_kassa_status(workspaceId),
      list_bindings('woocommerce', workspaceId),
      list_bindings('contact-forms', workspaceId),
    ]);
    loads.current += 1;
    if (!isMounted.current) return loads.current;
    const [bankResult, kassaResult, shopResult, formResult] = results;
    if (bankResult.status === 'fulfilled') setBank(bankResult.value);
    if (kassaResult.status === 'fulfilled') setKassa(kassaResult.value);
    if (shopResult.status === 'fulfilled') setShopBindings(shopResult.value);
    if (formResult.status === 'fulfilled') setFormBindings(formResult.value);
    const failure = results.find((result): result is PromiseRejectedResult => result.status === 'rejected');
    if (failure) setMessages({ error: message_of(failure.reason), notice: null });
    setLoading(false);
    setGeneration(loads.current);
    return loads.current;
  }, [workspaceId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  const showError = useCallback((error: unknown) => setMessages({ error: message_of(error), notice: null }), []);
  const showNotice = useCallback((text: string) => setMessages({ error: null, notice: text }), []);
  return { bank, kassa, shopBindings, formBindings, isLoading, generation, messages, reload, showError, showNotice };
}

/** The workspace's chat topics, asked for once `isWanted` first turns true. */
export function useChatTopics(workspaceId: string, isWanted: boolean): TopicChoice[] | null {
  const [topics, setTopics] = useState<TopicChoice[] | null>(null);
  const hasAsked = useRef(false);
  useEffect(() => {
    if (!isWanted || hasAsked.current) return;
    hasAsked.current = true;
    const controller = new AbortController();
    list_topics(workspaceId, {}, controller.signal).then(
      (page) => setTopics(page.topics.filter((topic) => topic.topic_type === 'chat').map(({ id, name }) => ({ id, name }))),
      () => {
        // The choices stay empty; the service refuses a topic it does not know anyway.
        hasAsked.current = false;
      },
    );
    return () => controller.abort();
  }, [workspaceId, isWanted]);
  return topics;
}
