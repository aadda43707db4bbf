// One collapsible section of the integrations dialog: its title, what it is for, its state badge,
// and its body while open.
import type { ReactNode } from 'react';

type Props = {
  id: string;
  title: string;
  subtitle: ReactNode;
  badge: string;
  isOpen: boolean;
  onToggle: () => void;
  children: ReactNode;
};

export function IntegrationSection({ id, title, subtitle, badge, isOpen, onToggle, children }: Props) {
  const bodyId = `integrations-${id}`;
  return (
    <section className={isOpen ? 'integrations__section integrations__section--open' : 'integrations__section'} aria-label={title}>
      <button type="button" className="integrations__section-head" aria-expanded={isOpen} aria-controls={bodyId} onClick={onToggle}>
        <span className="integrations__section-titles">
          <span className="integrations__section-title">{title}</span>
          <span className="integrations__section-subtitle">{subtitle}</span>
        </span>
        <span className="integrations__badge">{badge}</span>
      </button>
      {isOpen ? (
        <div className="integrations__section-body" id={bodyId}>
          {children}
        </div>
      ) : null}
    </section>
  );
}

type FieldProps = {
  label: string;
  isRequired?: boolean;
  hint?: string | null;
  children: (id: string) => ReactNode;
  id: string;
};

/** A labelled field; "*" marks the ones the service needs. */
export function Field({ label, isRequired = false, hint = null, id, children }: FieldProps) {
  return (
    <div className="integrations__field">
      <label className="integrations__label" htmlFor={id}>
        {label}
        {isRequired ? ' *' : ''}
      </label>
      {children(id)}
      {hint ? <div className="integrations__hint">{hint}</div> : null}
    </div>
  );
}
