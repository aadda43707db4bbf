// "Переслать сообщение": the user picks a contact, a workspace topic or a vault, and the copy goes
// there. A locked vault asks for its PIN first; while the copy is on its way nothing else can be
// chosen, and the dialog stays open.
import { useEffect, useMemo, useRef, useState } from 'react';
import { VaultPinField } from '../../ui';
import { user_display_name, useVault, type Vault } from '../core';
import { MaskIcon } from '../../ui';
import type { ForwardPlace, ForwardTargets } from '../sources';
import { forward_filter, matching_contacts, matching_named, workspace_matches, type ForwardTarget, type Named } from './forwardTargets';
import './ForwardDialog.css';

export const FORWARD_DONE_CLOSE_MS = 2_400;

type Contact = { user_id: string; username: string };
type TopicsState = { state: 'loading' } | { state: 'error'; text: string } | { state: 'ready'; topics: Named[] };
type Stage = { kind: 'choose' } | { kind: 'pin'; vault: Vault } | { kind: 'busy' } | { kind: 'done'; name: string };

export type ForwardDialogProps = {
  previewText: string;
  targets: ForwardTargets;
  contacts: readonly Contact[];
  onClose: () => void;
  /** Resolves whether the copy was stored in the target. */
  onConfirm: (target: ForwardTarget) => Promise<boolean>;
};

const message_of = (error: unknown) => (error instanceof Error ? error.message : String(error));

function useWorkspaceChoices(targets: ForwardTargets) {
  const [workspaces, setWorkspaces] = useState<{ list: readonly ForwardPlace[]; loading: boolean; error: string }>(() => {
    const cached = targets.cachedWorkspaces();
    return { list: cached.workspaces, loading: !cached.hasLoaded, error: '' };
  });
  const [topics, setTopics] = useState<Record<string, TopicsState>>({});
  useEffect(() => {
    let live = true;
    targets.listWorkspaces().then(
      (list) => live && setWorkspaces({ list, loading: false, error: '' }),
      (error: unknown) => live && setWorkspaces({ list: [], loading: false, error: message_of(error) }),
    );
    return () => {
      live = false;
    };
  }, [targets]);
  const loadTopics = (workspaceId: string) => {
    if (topics[workspaceId]) return;
    setTopics((current) => ({ ...current, [workspaceId]: { state: 'loading' } }));
    targets.listTopics(workspaceId).then(
      (topics) => setTopics((current) => ({ ...current, [workspaceId]: { state: 'ready', topics: [...topics] } })),
      (error: unknown) => setTopics((current) => ({ ...current, [workspaceId]: { state: 'error', text: message_of(error) } })),
    );
  };
  return { workspaces, topics, loadTopics };
}

export function ForwardDialog({ previewText, targets, contacts, onClose, onConfirm }: ForwardDialogProps) {
  const vault = useVault();
  const [query, setQuery] = useState('');
  const [stage, setStage] = useState<Stage>({ kind: 'choose' });
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const { workspaces, topics, loadTopics } = useWorkspaceChoices(targets);
  const unlocking = useRef(false);
  const isBusy = stage.kind === 'busy';
  const isBusyRef = useRef(isBusy);
  isBusyRef.current = isBusy;
  const filter = forward_filter(query);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !isBusyRef.current) onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [onClose]);
  useEffect(() => {
    if (stage.kind !== 'done') return;
    const timer = setTimeout(onClose, FORWARD_DONE_CLOSE_MS);
    return () => clearTimeout(timer);
  }, [stage.kind, onClose]);

  const isClosed = (item: Vault) => !vault.vaultLockingDisabled && item.locked && !vault.isVaultSessionUnlocked(item.id);

  const send = async (target: ForwardTarget, name: string) => {
    setStage({ kind: 'busy' });
    if (target.kind === 'vault') vault.touchActivity();
    const stored = await onConfirm(target).catch(() => false);
    setStage(stored ? { kind: 'done', name } : { kind: 'choose' });
  };

  const chooseVault = (item: Vault) => {
    if (isClosed(item)) {
      vault.clearPinError();
      setStage({ kind: 'pin', vault: item });
      return;
    }
    void send({ kind: 'vault', vaultId: item.id }, item.name || 'сейф');
  };

  const unlockAndSend = async (item: Vault, pin: string) => {
    if (unlocking.current) return;
    unlocking.current = true;
    try {
      if (await vault.unlockVault(item.id, pin)) await send({ kind: 'vault', vaultId: item.id }, item.name || 'сейф');
    } finally {
      unlocking.current = false;
    }
  };

  const toggleWorkspace = (id: string) => {
    loadTopics(id);
    setExpanded((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  };

  const shownContacts = useMemo(() => matching_contacts(contacts, filter), [contacts, filter]);
  const shownVaults = useMemo(() => matching_named(vault.vaults, filter), [vault.vaults, filter]);
  const shownWorkspaces = workspaces.list
    .map((workspace) => {
      const loaded = topics[workspace.id];
      return { workspace, ...workspace_matches(workspace, loaded?.state === 'ready' ? loaded.topics : null, filter) };
    })
    .filter((entry) => entry.shown);

  const title = stage.kind === 'busy' ? 'Пересылаем...' : stage.kind === 'done' ? 'Сообщение переслано' : 'Выберите, куда отправить';

  return (
    <div className="dialog-frame__backdrop forward-dialog__backdrop" onClick={() => !isBusy && onClose()}>
      <div className="dialog-frame forward-dialog" role="dialog" aria-modal="true" aria-label="Переслать сообщение" aria-busy={isBusy} onClick={(event) => event.stopPropagation()}>
        <div className="forward-dialog__eyebrow">переслать сообщение</div>
        <h2 className="forward-dialog__title">{title}</h2>
        <button type="button" className="dialog-frame__close" aria-label="Закрыть" title="Закрыть" disabled={isBusy} onClick={onClose}>
          ×
        </button>
        <div className="forward-dialog__preview">
          <div className="forward-dialog__preview-label">Содержимое</div>
          <div className="forward-dialog__preview-text" dir="auto">
            {previewText || '...'}
          </div>
        </div>
        {stage.kind === 'done' ? (
          <p className="forward-dialog__done" role="status">
            <MaskIcon name="check" size={16} />
            Переслано в {stage.name}
          </p>
        ) : stage.kind === 'pin' ? (
          <div className="forward-dialog__pin">
            <VaultPinField
              id="forward-vault-pin"
              inputName="forward-vault-pin-forward-pin"
              inputLabel="Пин-код для сейфа"
              label="Введите пин-код, чтобы переслать в заблокированное хранилище."
              error={vault.pinError}
              submitsAtFive={false}
              onSubmit={(pin) => unlockAndSend(stage.vault, pin)}
              onCancel={() => {
                vault.clearPinError();
                setStage({ kind: 'choose' });
              }}
            />
          </div>
        ) : (
          <>
            <input
              className="forward-dialog__filter"
              placeholder="Поиск контакта, пространства или сейфа..."
              value={query}
              disabled={isBusy}
              onChange={(event) => setQuery(event.target.value)}
              autoFocus
            />
            <div className="forward-dialog__sections">
              <h3 className="forward-dialog__section">Контакты</h3>
              {shownContacts.length === 0 ? <p className="forward-dialog__empty">Ничего не найдено</p> : null}
              {shownContacts.map((contact) => {
                const name = user_display_name(contact.user_id, contact.username);
                return (
                  <button key={contact.user_id} type="button" className="forward-dialog__entry" disabled={isBusy} onClick={() => void send({ kind: 'dm', peerId: contact.user_id }, name)}>
                    <span className="forward-dialog__name" dir="auto">
                      {name}
                    </span>
                    <span className="forward-dialog__tag">DM</span>
                  </button>
                );
              })}
              <h3 className="forward-dialog__section">Workspaces</h3>
              {workspaces.loading && workspaces.list.length === 0 ? <p className="forward-dialog__empty">Загрузка пространств...</p> : null}
              {workspaces.error ? <p className="forward-dialog__error">{workspaces.error}</p> : null}
              {!workspaces.loading && !workspaces.error && shownWorkspaces.length === 0 ? <p className="forward-dialog__empty">Ничего не найдено</p> : null}
              {shownWorkspaces.map(({ workspace, topics: shownTopics }) => {
                const loaded = topics[workspace.id];
                const isOpen = expanded.has(workspace.id);
                return (
                  <div key={workspace.id} className="forward-dialog__workspace">
                    <button type="button" className="forward-dialog__entry" aria-expanded={isOpen} disabled={isBusy} onClick={() => toggleWorkspace(workspace.id)}>
                      <span className="forward-dialog__name" dir="auto">
                        {workspace.name}
                      </span>
                      <span className="forward-dialog__tag">topics</span>
                    </button>
                    {isOpen ? (
                      <div className="forward-dialog__topics">
                        {!loaded || loaded.state === 'loading' ? <p className="forward-dialog__empty">Загрузка топиков...</p> : null}
                        {loaded?.state === 'error' ? <p className="forward-dialog__error">{loaded.text}</p> : null}
                        {loaded?.state === 'ready' && (shownTopics ?? []).length === 0 ? <p className="forward-dialog__empty">Топики не найдены</p> : null}
                        {(shownTopics ?? []).map((topic) => (
                          <button
                            key={topic.id}
                            type="button"
                            className="forward-dialog__entry forward-dialog__entry--topic"
                            disabled={isBusy}
                            onClick={() => void send({ kind: 'workspace-topic', workspaceId: workspace.id, topicId: topic.id }, `#${topic.name}`)}
                          >
                            <span className="forward-dialog__name" dir="auto">
                              #{topic.name}
                            </span>
                            <span className="forward-dialog__tag" dir="auto">
                              {workspace.name}
                            </span>
                          </button>
                        ))}
                      </div>
                    ) : null}
                  </div>
                );
              })}
              {shownVaults.length > 0 ? <h3 className="forward-dialog__section">Vaults</h3> : null}
              {shownVaults.map((item) => {
                const closed = isClosed(item);
                return (
                  <button key={item.id} type="button" className="forward-dialog__entry" data-vault-id={item.id} disabled={isBusy} onClick={() => chooseVault(item)}>
                    {closed ? <MaskIcon name="lock-keyhole" size={14} /> : null}
                    <span className={closed ? 'forward-dialog__name vault-title-obscured' : 'forward-dialog__name'} dir="auto">
                      {item.name}
                    </span>
                    <span className="forward-dialog__tag">{closed ? '🔒' : 'сейф'}</span>
                  </button>
                );
              })}
            </div>
          </>
        )}
      </div>
    </div>
  );
}
