// The sidebar's chats section: contacts in their order, incoming requests, the add-by-name form
// and the pin menu. Choosing a contact opens its chat.
import { memo, useCallback, useMemo, useState, type KeyboardEvent } from 'react';
import { envelope_list_preview, select_selected_conversation, useChatDispatch, useChatSelector, user_handle_label, type ShellSlotProps } from '../core';
import { DropdownMenu, MaskIcon, PinMenu, SidebarNameForm, SidebarPinButton, SidebarSectionHead, useLongPress, type Point } from '../../ui';
import { sidebar_preview_time_label, type PresenceStatus } from '../display/timeLabels';
import { AvatarImage } from '../../ui';
import { useConversationSources } from '../sources';
import { dm_list_order, normalize_contact_name } from './dmListOrder';
import type { SidebarContact, SidebarPreview } from './sidebarTypes';
import { useChatPreviews } from './useChatPreviews';
import './ChatsSection.css';
import '../styles/chatStyles';

const NAME_MAX = 16;

type RowProps = {
  contact: SidebarContact;
  preview: SidebarPreview | undefined;
  ownUserId: string;
  presence: PresenceStatus;
  unread: number;
  isSelected: boolean;
  isPinned: boolean;
  isNarrow: boolean;
  onSelect: (userId: string) => void;
  onTogglePin: (userId: string) => void;
  onMenu: (userId: string, at: Point) => void;
};

const ContactRow = memo(function ContactRow({ contact, preview, ownUserId, presence, unread, isSelected, isPinned, isNarrow, onSelect, onTogglePin, onMenu }: RowProps) {
  const name = user_handle_label(contact.user_id, contact.username);
  const isOnline = presence === 'online' || presence === 'typing' || presence === 'idle';
  const press = useLongPress(isNarrow ? (at) => onMenu(contact.user_id, at) : null);
  const handleKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && event.target === event.currentTarget) onSelect(contact.user_id);
  };
  const badge = unread > 0 ? <span className="contact-row__badge">{unread > 99 ? '99+' : unread}</span> : null;
  const className = ['sidebar-row contact-row', isSelected && 'sidebar-row--selected contact-row--selected', unread > 0 && 'contact-row--unread'].filter(Boolean).join(' ');
  return (
    <div className={className} role="button" tabIndex={0} data-user-id={contact.user_id} onClick={() => onSelect(contact.user_id)} onKeyDown={handleKey} {...press}>
      <span className={isOnline ? 'contact-row__avatar contact-row__avatar--online' : 'contact-row__avatar'}>
        <AvatarImage sources={contact.avatar ?? null} name={name.replace(/^@/, '')} />
        {!isNarrow && presence !== 'offline' ? <span className="contact-row__presence-dot" aria-hidden="true" /> : null}
      </span>
      <span className="sidebar-row__body">
        <span className="contact-row__line">
          <span className="sidebar-row__name contact-row__name" dir="auto">
            {name}
          </span>
          {isPinned ? <MaskIcon name="pin" size={12} className="contact-row__pin-mark" /> : null}
          {preview ? <span className="contact-row__time">{sidebar_preview_time_label(preview.created_at)}</span> : null}
        </span>
        {preview ? (
          <span className="contact-row__line">
            <span className="contact-row__preview" dir="auto">
              {preview.from_id === ownUserId ? 'Вы: ' : ''}
              {envelope_list_preview(preview.plaintext)}
            </span>
            {badge}
          </span>
        ) : null}
      </span>
      {preview ? null : badge}
      {!isNarrow ? (
        <SidebarPinButton isPinned={isPinned} label={isPinned ? 'Открепить контакт' : 'Закрепить контакт'} onToggle={() => onTogglePin(contact.user_id)} />
      ) : null}
    </div>
  );
});

export function ChatsSection({ isNarrow, view, navigate }: ShellSlotProps) {
  const { contacts: source, pins, session } = useConversationSources();
  const ownUserId = session.userId;
  const dispatch = useChatDispatch();
  const selection = useChatSelector(select_selected_conversation);
  const selectedPeer = selection?.kind === 'dm' ? selection.peerId : null;
  const previews = useChatPreviews(source.contacts);
  const [isFormOpen, setFormOpen] = useState(false);
  const [menu, setMenu] = useState<{ userId: string; at: Point } | null>(null);
  const isCollapsible = isNarrow;
  const isExpanded = !isCollapsible || view.sections.directChats;

  const getPinnedAt = useCallback((userId: string) => pins.getPinnedAt('contact', userId), [pins]);
  const ordered = useMemo(() => dm_list_order(source.contacts, previews, getPinnedAt), [source.contacts, previews, getPinnedAt]);
  const unreadTotal = useMemo(() => Object.values(source.unreadCounts).reduce((sum, n) => sum + (Number.isFinite(n) && n > 0 ? n : 0), 0), [source.unreadCounts]);

  const select = useCallback(
    (userId: string) => {
      dispatch({ type: 'set-selected-conversation', conversation: { kind: 'dm', peerId: userId } });
      navigate({ type: 'choose-direct-chat' });
    },
    [dispatch, navigate],
  );
  const togglePin = useCallback((userId: string) => void pins.togglePin('contact', userId), [pins]);
  const openMenu = useCallback((userId: string, at: Point) => setMenu({ userId, at }), []);

  const submit = (name: string) => {
    setFormOpen(false);
    const normalized = normalize_contact_name(name);
    if (normalized) source.sendContactRequest(normalized);
    return true;
  };

  return (
    <section className="sidebar-section chats-section" id="sidebar-section-dm">
      <SidebarSectionHead
        title="// ЧАТЫ"
        icon={<MaskIcon name="shield-check" size={12} />}
        collapse={isCollapsible ? { isExpanded, onToggle: () => navigate({ type: 'toggle-section', section: 'directChats' }) } : undefined}
        badge={isExpanded ? 0 : unreadTotal}
        menu={
          <DropdownMenu title="Действия" menuLabel="Меню чатов" items={[{ id: 'add-friend', label: 'Добавить друга', onSelect: () => setFormOpen((open) => !open) }]} />
        }
      />
      {isExpanded ? (
        <>
          {isFormOpen ? <SidebarNameForm placeholder="ник контакта…" maxLength={NAME_MAX} canSubmit={(name) => name !== ''} onSubmit={submit} /> : null}
          {source.incomingRequests.length > 0 ? (
            <div className="chats-section__requests">
              <div className="chats-section__subtitle">
                Запросы <span className="chats-section__count">{source.incomingRequests.length}</span>
              </div>
              {source.incomingRequests.map((request) => (
                <div key={request.from_id} className="chats-section__request">
                  <span className="chats-section__request-name" dir="auto">
                    @{request.username}
                  </span>
                  <button type="button" className="chats-section__accept" onClick={() => source.acceptContactRequest(request.from_id)}>
                    принять
                  </button>
                </div>
              ))}
            </div>
          ) : null}
          {ordered.length === 0 && source.incomingRequests.length === 0 ? <p className="chats-section__empty">Нет контактов — добавьте по нику.</p> : null}
          <div className="chats-section__list">
            {ordered.map((contact) => (
              <ContactRow
                key={contact.user_id}
                contact={contact}
                preview={previews.get(contact.user_id)}
                ownUserId={ownUserId}
                presence={source.presence[contact.user_id] ?? 'offline'}
                unread={source.unreadCounts[contact.user_id] ?? 0}
                isSelected={contact.user_id === selectedPeer}
                isPinned={getPinnedAt(contact.user_id) !== null}
                isNarrow={isNarrow}
                onSelect={select}
                onTogglePin={togglePin}
                onMenu={openMenu}
              />
            ))}
          </div>
        </>
      ) : null}
      {menu ? (
        <PinMenu at={menu.at} isPinned={pins.isPinned('contact', menu.userId)} onToggle={() => togglePin(menu.userId)} onClose={() => setMenu(null)} />
      ) : null}
    </section>
  );
}
