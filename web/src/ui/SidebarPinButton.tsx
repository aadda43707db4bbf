// The wide layout's pin toggle at the end of a sidebar row (contacts, workspaces, vaults). It stays
// hidden until the row is hovered or the button focused, and stays shown while the entry is pinned.
import { MaskIcon } from './MaskIcon';
import './SidebarPinButton.css';

type Props = {
  isPinned: boolean;
  /** The action it performs, e.g. "Закрепить контакт" or "Открепить контакт". */
  label: string;
  onToggle(): void;
};

export function SidebarPinButton({ isPinned, label, onToggle }: Props) {
  return (
    <button
      type="button"
      className={isPinned ? 'sidebar-pin-button sidebar-pin-button--on' : 'sidebar-pin-button'}
      aria-label={label}
      title={label}
      onClick={(event) => {
        // The row itself selects the entry; pinning must not open it too.
        event.stopPropagation();
        onToggle();
      }}
    >
      <MaskIcon name={isPinned ? 'pin-off' : 'pin'} size={14} />
    </button>
  );
}
