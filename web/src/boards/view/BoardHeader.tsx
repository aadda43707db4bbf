// The board's header: the topic's icon or initial (with the private badge), the vault glyph or
// the board glyph, "#" and the name, and the board's menu. On the narrow layout a back button
// leads it, and a topic board names its workspace below.
import { DropdownMenu, MaskIcon, topic_colour, type DropdownMenuItem, type TopicColorVariant } from '../../ui';
import { cut_text } from '../model/cardText';

export type BoardHeading =
  | { kind: 'topic'; name: string; workspaceName: string; iconKey: string | null; colorVariant: TopicColorVariant | null; isPrivate: boolean }
  | { kind: 'vault'; name: string; iconKey: string | null };

type Props = { heading: BoardHeading; isNarrow: boolean; menuItems: DropdownMenuItem[]; onBack?: () => void };

function Glyph({ heading }: { heading: BoardHeading }) {
  if (heading.kind === 'vault') {
    return (
      <span className="board-head__icon" aria-hidden="true">
        <MaskIcon name={heading.iconKey ?? 'vault'} size={20} />
      </span>
    );
  }
  const initial = Array.from(heading.name.trim())[0]?.toUpperCase();
  return (
    <span className="board-head__icon" style={{ color: topic_colour(heading.colorVariant) }} aria-hidden="true">
      {heading.iconKey ? <MaskIcon name={heading.iconKey} size={20} /> : initial ? <span>{initial}</span> : <MaskIcon name="square-kanban" size={20} />}
      {heading.isPrivate ? (
        <span className="board-head__private">
          <MaskIcon name="lock-keyhole" size={10} />
        </span>
      ) : null}
    </span>
  );
}

export function BoardHeader({ heading, isNarrow, menuItems, onBack }: Props) {
  const shown = `#${cut_text(heading.name, isNarrow ? 18 : 14)}`;
  return (
    <header className={isNarrow ? 'board-head board-head--narrow' : 'board-head'}>
      {isNarrow && onBack ? (
        <button type="button" className="board-head__back" aria-label="Назад" onClick={onBack}>
          {'<'}
        </button>
      ) : null}
      <Glyph heading={heading} />
      <div className="board-head__titles">
        <h2 className="board-head__title" title={`#${heading.name}`} dir="auto">
          {shown}
        </h2>
        {isNarrow && heading.kind === 'topic' ? (
          <div className="board-head__subtitle" dir="auto">
            {cut_text(heading.workspaceName, 32)}
          </div>
        ) : null}
      </div>
      <DropdownMenu title="Меню доски" items={menuItems} />
    </header>
  );
}
