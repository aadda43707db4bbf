// What every sidebar section shares: a head with its title (a toggle when the section may
// collapse), the unread badge shown while it is collapsed and its menu; the one-line form a
// section's menu opens to name a new entry; and the corner-marked frame of a row's picture.
import { useState, type FormEvent, type ReactNode } from 'react';
import { MaskIcon } from './MaskIcon';
import './SidebarSection.css';

type HeadProps = {
  /** The section's own text, e.g. "// ЧАТЫ", with an optional leading icon. */
  title: ReactNode;
  icon?: ReactNode;
  /** Present when the section may collapse; the title then toggles it. */
  collapse?: { isExpanded: boolean; onToggle(): void };
  /** Unread count shown beside the title while it is above 0. */
  badge?: number;
  menu: ReactNode;
  /** Shown in place of the title (a collapsed section's current entry). */
  replacement?: ReactNode;
};

export function SidebarSectionHead({ title, icon, collapse, badge = 0, menu, replacement }: HeadProps) {
  const content = (
    <>
      {icon}
      <span>{title}</span>
      {collapse ? <MaskIcon name={collapse.isExpanded ? 'chevron-up' : 'chevron-down'} size={12} /> : null}
    </>
  );
  return (
    <div className="sidebar-section__head">
      {replacement ??
        (collapse ? (
          <button type="button" className="sidebar-section__title sidebar-section__title--toggle" aria-expanded={collapse.isExpanded} onClick={collapse.onToggle}>
            {content}
          </button>
        ) : (
          <h2 className="sidebar-section__title">{content}</h2>
        ))}
      {badge > 0 ? (
        <span className="sidebar-section__badge" title="Непрочитано" aria-label="Непрочитано">
          {badge}
        </span>
      ) : null}
      {menu}
    </div>
  );
}

type FormProps = {
  placeholder: string;
  maxLength: number;
  /** Whether the typed text may be sent; blank text never is. */
  canSubmit?: (name: string) => boolean;
  /** Resolves true when the text was taken, which clears the field. */
  onSubmit(name: string): Promise<boolean> | boolean;
  onClose?(): void;
  /** Class of the form, for a section's own placement. */
  className?: string;
};

export function SidebarNameForm({ placeholder, maxLength, canSubmit = (name) => name.trim() !== '', onSubmit, onClose, className }: FormProps) {
  const [name, setName] = useState('');
  const [isBusy, setBusy] = useState(false);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (isBusy || !canSubmit(name)) return;
    setBusy(true);
    void Promise.resolve(onSubmit(name)).then(
      (taken) => {
        setBusy(false);
        if (taken) setName('');
      },
      () => setBusy(false),
    );
  };
  return (
    <form className={className ? `sidebar-section__form ${className}` : 'sidebar-section__form'} onSubmit={submit}>
      <input
        className="sidebar-section__input"
        autoFocus
        autoComplete="off"
        maxLength={maxLength}
        placeholder={placeholder}
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => event.key === 'Escape' && onClose?.()}
      />
      <button type="submit" className="sidebar-section__ok" disabled={isBusy || !canSubmit(name)}>
        OK
      </button>
    </form>
  );
}

/** A row's picture (or initial) inside the four corner marks of the sidebar. */
export function SidebarAvatarFrame({ size = 'row', children }: { size?: 'row' | 'small'; children: ReactNode }) {
  return (
    <span className={`sidebar-avatar sidebar-avatar--${size}`}>
      {children}
      <span className="sidebar-avatar__corners" aria-hidden="true" />
    </span>
  );
}
