// The content pane's board screen: the board of the selected kanban topic or board vault, with
// what the rest of the app knows of it (names, members, what the user may do there).
import { useCallback, useEffect, useMemo, useState } from 'react';
import { select_selected_conversation, useChatDispatch, useChatSelector, useVault } from '../../messaging';
import { useAuth } from '../../session/auth';
import { useFeaturePorts, useNavigationBack, usePendingEntity, type ShellSlotProps } from '../../shell';
import type { TopicColorVariant } from '../../ui';
import type { CardEditorServices } from '../editor/CardEditor';
import type { BoardHeading } from './BoardHeader';
import { BoardView } from './BoardView';
import type { MemberOption } from './members';

const DELETE_BOARD_QUESTION = 'Удалить доску? Все столбцы и карточки будут удалены.';

function useEditorServices(): CardEditorServices {
  const ports = useFeaturePorts();
  return useMemo(
    () => ({ MessageText: ports.MessageText, ImageViewer: ports.CardImageViewer, saveFileFromUrl: ports.saveFileFromUrl }),
    [ports],
  );
}

export function BoardPane(props: ShellSlotProps) {
  const selection = useChatSelector(select_selected_conversation);
  const identity = useAuth().identityRow;
  if (!identity) return null;
  const userId = identity.userId;
  if (selection?.kind === 'workspace-topic' && selection.topicType === 'kanban') {
    return <TopicBoard key={`${selection.workspaceId}:${selection.topicId}`} workspaceId={selection.workspaceId} topicId={selection.topicId} userId={userId} slot={props} />;
  }
  if (selection?.kind === 'vault-board') {
    return <VaultBoard key={selection.vaultId} vaultId={selection.vaultId} boardId={selection.boardId} owner={{ userId, username: identity.username }} slot={props} />;
  }
  return null;
}

type TopicInfo = {
  heading: BoardHeading;
  members: MemberOption[];
  mayDelete: boolean;
  mayEditPrivacy: boolean;
};

function TopicBoard({ workspaceId, topicId, userId, slot }: { workspaceId: string; topicId: string; userId: string; slot: ShellSlotProps }) {
  const ports = useFeaturePorts();
  const dispatch = useChatDispatch();
  const back = useNavigationBack();
  const services = useEditorServices();
  const pending = usePendingEntity('card', workspaceId, topicId);
  const [info, setInfo] = useState<TopicInfo | null>(null);
  const [isPrivacyOpen, setPrivacyOpen] = useState(false);
  const [version, setVersion] = useState(0);
  const { loadTopicView } = ports;
  const place = useMemo(() => ({ kind: 'workspace' as const, workspaceId, topicId }), [workspaceId, topicId]);

  useEffect(() => {
    const abort = new AbortController();
    loadTopicView(workspaceId, topicId, abort.signal, userId).then(
      (view) =>
        !abort.signal.aborted &&
        setInfo({
          heading: {
            kind: 'topic',
            name: view.topicName,
            workspaceName: view.workspaceName,
            iconKey: view.iconKey ?? null,
            colorVariant: (view.colorVariant ?? null) as TopicColorVariant | null,
            isPrivate: view.isPrivate,
          },
          members: view.members.filter((member) => member.role !== 'bot').map((member) => ({ userId: member.userId, username: member.username, avatar: member.avatar })),
          mayDelete: view.permissions.remove,
          mayEditPrivacy: view.permissions.editPrivacy,
        }),
      () => undefined,
    );
    return () => abort.abort();
  }, [loadTopicView, workspaceId, topicId, userId, version]);

  const workspace = slot.view.sidebarWorkspace?.id === workspaceId ? slot.view.sidebarWorkspace : null;
  const leave = useCallback(() => {
    dispatch({ type: 'set-selected-conversation', conversation: null });
    if (slot.isNarrow && workspace) slot.navigate({ type: 'choose-workspace', workspace, isNarrow: true });
  }, [dispatch, slot, workspace]);

  const heading: BoardHeading = info?.heading ?? {
    kind: 'topic',
    name: 'Доска',
    workspaceName: workspace?.name ?? '// workspace',
    iconKey: null,
    colorVariant: null,
    isPrivate: false,
  };
  const deleteBoard = async () => {
    if (!window.confirm(DELETE_BOARD_QUESTION)) return;
    try {
      await ports.topicActionsFor(userId).remove({ workspaceId, topicId }, heading.name);
      // As Back would: the pane empties, and a narrow window returns to the workspace's topics.
      back(leave);
    } catch (error) {
      window.alert(error instanceof Error ? error.message : String(error));
    }
  };
  const { TopicPrivacyDialog } = ports;
  return (
    <>
      <BoardView
        place={place}
        boardId={null}
        heading={heading}
        currentUserId={userId}
        members={info?.members ?? []}
        isNarrow={slot.isNarrow}
        onBack={() => back(leave)}
        onDeleteBoard={info?.mayDelete ? () => void deleteBoard() : undefined}
        onEditPrivacy={info?.mayEditPrivacy ? () => setPrivacyOpen(true) : undefined}
        firstCardId={pending.entityId}
        onFirstCardHandled={pending.handled}
        editorServices={services}
      />
      {isPrivacyOpen ? (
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

type Owner = { userId: string; username: string };

function VaultBoard({ vaultId, boardId, owner, slot }: { vaultId: string; boardId: string; owner: Owner; slot: ShellSlotProps }) {
  const vaults = useVault();
  const dispatch = useChatDispatch();
  const back = useNavigationBack();
  const services = useEditorServices();
  const vault = vaults.vaults.find((candidate) => candidate.id === vaultId) ?? null;
  const leave = useCallback(() => {
    dispatch({ type: 'set-selected-conversation', conversation: null });
    slot.navigate({ type: 'choose-direct-chat' });
  }, [dispatch, slot]);
  // On a vault board the owner is the only one a card can be given to.
  const members = useMemo<MemberOption[]>(() => [{ userId: owner.userId, username: owner.username, avatar: null }], [owner.userId, owner.username]);
  const place = useMemo(() => ({ kind: 'vault' as const, vaultId }), [vaultId]);
  const deleteBoard = async () => {
    if (!window.confirm(DELETE_BOARD_QUESTION)) return;
    try {
      await vaults.deleteVault(vaultId);
      back(leave);
    } catch (error) {
      window.alert(error instanceof Error ? error.message : String(error));
    }
  };
  return (
    <BoardView
      place={place}
      boardId={boardId}
      heading={{ kind: 'vault', name: vault?.name ?? 'Доска', iconKey: vault?.icon_key ?? null }}
      currentUserId={owner.userId}
      members={members}
      isNarrow={slot.isNarrow}
      onBack={() => back(leave)}
      onDeleteBoard={() => void deleteBoard()}
      editorServices={services}
    />
  );
}
