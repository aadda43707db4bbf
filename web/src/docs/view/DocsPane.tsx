// The content pane's documentation screen: the library of the selected documentation topic or
// documentation vault, with what the rest of the app knows of it (names, the topic's menu).
import { useCallback, useEffect, useMemo, useState } from 'react';
import { select_selected_conversation, useChatDispatch, useChatSelector, useVault } from '../../messaging';
import { useAuth } from '../../session/auth';
import { set_pending_entity, useFeaturePorts, useNavigationBack, usePendingEntity, type ShellSlotProps } from '../../shell';
import type { DropdownMenuItem } from '../../ui';
import { list_documentation_topics } from '../model/docsApi';
import type { DocRoot } from '../model/records';
import { doc_deep_link } from '../publish/links';
import { DocsView } from './DocsView';

export function DocsPane(props: ShellSlotProps) {
  const selection = useChatSelector(select_selected_conversation);
  const identity = useAuth().identityRow;
  if (!identity) return null;
  if (selection?.kind === 'workspace-topic') {
    return <TopicLibrary key={`${selection.workspaceId}:${selection.topicId}`} workspaceId={selection.workspaceId} topicId={selection.topicId} userId={identity.userId} slot={props} />;
  }
  if (selection?.kind === 'vault-doc') {
    return <VaultLibrary key={selection.vaultId} vaultId={selection.vaultId} slot={props} />;
  }
  return null;
}

type TopicInfo = { name: string; workspaceName: string; isPrivate: boolean; aiAllowed: boolean; mayEditPrivacy: boolean };

function TopicLibrary({ workspaceId, topicId, userId, slot }: { workspaceId: string; topicId: string; userId: string; slot: ShellSlotProps }) {
  const ports = useFeaturePorts();
  const dispatch = useChatDispatch();
  const back = useNavigationBack();
  const pending = usePendingEntity('doc', workspaceId, topicId);
  const [info, setInfo] = useState<TopicInfo | null>(null);
  const [topicCount, setTopicCount] = useState(1);
  const [privacyOpen, setPrivacyOpen] = useState(false);
  const [version, setVersion] = useState(0);
  const { loadTopicView, topicActionsFor, TopicPrivacyDialog } = ports;
  const root = useMemo<DocRoot>(() => ({ kind: 'workspace', workspaceId, topicId }), [workspaceId, topicId]);

  useEffect(() => {
    const abort = new AbortController();
    loadTopicView(workspaceId, topicId, abort.signal, userId).then(
      (view) =>
        !abort.signal.aborted &&
        setInfo({
          name: view.topicName,
          workspaceName: view.workspaceName,
          isPrivate: view.isPrivate,
          aiAllowed: view.aiAllowed !== false,
          mayEditPrivacy: view.permissions.editPrivacy,
        }),
      () => undefined,
    );
    list_documentation_topics(workspaceId, abort.signal).then(
      (topics) => !abort.signal.aborted && setTopicCount(topics.length),
      () => undefined,
    );
    return () => abort.abort();
  }, [loadTopicView, workspaceId, topicId, userId, version]);

  const workspace = slot.view.sidebarWorkspace?.id === workspaceId ? slot.view.sidebarWorkspace : null;
  const leave = useCallback(() => {
    dispatch({ type: 'set-selected-conversation', conversation: null });
    if (slot.isNarrow && workspace) slot.navigate({ type: 'choose-workspace', workspace, isNarrow: true });
  }, [dispatch, slot, workspace]);

  const topic = { workspaceId, topicId };
  const name = info?.name ?? 'Библиотека';
  const fail = (error: unknown) => window.alert(error instanceof Error ? error.message : String(error));
  const topicActions = topicActionsFor(userId);
  const refuse = (action: 'rename' | 'delete') => {
    const refusal = topicActions.refusalOf(name, action);
    if (refusal) window.alert(action === 'rename' ? 'Нельзя переименовать библиотеку «general»' : 'Нельзя удалить библиотеку «general»');
    return refusal !== null;
  };
  const menu: DropdownMenuItem[] = info
    ? [
        ...(info.mayEditPrivacy ? [{ id: 'privacy', label: 'Настройки приватности', onSelect: () => setPrivacyOpen(true) }] : []),
        {
          id: 'ai',
          label: info.aiAllowed ? 'Скрыть библиотеку от ИИ' : 'Показывать библиотеку для ИИ',
          onSelect: () => void topicActions.setAiAllowed(topic, !info.aiAllowed, info.isPrivate).then(() => setVersion((n) => n + 1), fail),
        },
        {
          id: 'rename',
          label: 'Переименовать библиотеку',
          onSelect: () => {
            if (refuse('rename')) return;
            const typed = window.prompt('Новое имя подпространства:', name);
            if (typed === null) return;
            void topicActions.rename(topic, name, typed, info.isPrivate).then(() => setVersion((n) => n + 1), fail);
          },
        },
        {
          id: 'delete',
          label: 'Удалить библиотеку',
          danger: true,
          onSelect: () => {
            if (refuse('delete') || !window.confirm(`Удалить библиотеку «${name}»?`)) return;
            void topicActions.remove(topic, name).then(() => dispatch({ type: 'set-selected-conversation', conversation: null }), fail);
          },
        },
      ]
    : [];

  return (
    <>
      <DocsView
        root={root}
        title={name}
        eyebrow={info?.workspaceName ?? workspace?.name ?? ''}
        isNarrow={slot.isNarrow}
        onBack={() => back(leave)}
        firstPageId={pending.entityId}
        onFirstPageHandled={pending.handled}
        libraryMenu={menu}
        deepLinkOf={(pageId) => doc_deep_link(workspaceId, topicId, pageId)}
        onOpenInTopic={(otherTopicId, pageId) => {
          set_pending_entity({ kind: 'doc', workspaceId, topicId: otherTopicId, entityId: pageId });
          dispatch({ type: 'set-selected-conversation', conversation: { kind: 'workspace-topic', workspaceId, topicId: otherTopicId, topicType: 'documentation' } });
        }}
        topicCount={topicCount}
      />
      {privacyOpen ? (
        <TopicPrivacyDialog
          workspaceId={workspaceId}
          topicId={topicId}
          onClose={() => setPrivacyOpen(false)}
          onSaved={() => {
            setPrivacyOpen(false);
            setVersion((n) => n + 1);
          }}
        />
      ) : null}
    </>
  );
}

const noop = () => undefined;
const no_deep_link = () => null;

function VaultLibrary({ vaultId, slot }: { vaultId: string; slot: ShellSlotProps }) {
  const vaults = useVault();
  const dispatch = useChatDispatch();
  const back = useNavigationBack();
  const vault = vaults.vaults.find((candidate) => candidate.id === vaultId) ?? null;
  const root = useMemo<DocRoot>(() => ({ kind: 'vault', vaultId }), [vaultId]);
  const leave = useCallback(() => {
    dispatch({ type: 'set-selected-conversation', conversation: null });
    slot.navigate({ type: 'choose-direct-chat' });
  }, [dispatch, slot]);
  return (
    <DocsView
      root={root}
      title={vault?.name ?? 'Библиотека'}
      eyebrow="// библиотека"
      isNarrow={slot.isNarrow}
      onBack={() => back(leave)}
      firstPageId={null}
      onFirstPageHandled={noop}
      deepLinkOf={no_deep_link}
    />
  );
}
