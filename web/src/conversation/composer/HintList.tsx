import type { HintItem } from './mentions';

type Props = {
  id: string;
  items: readonly HintItem[];
  active: number;
  isMentions: boolean;
  onHover(index: number): void;
  onPick(item: HintItem): void;
};

/** Slash-command or mention hints above the input; a mouse-down picks without taking the focus. */
export function HintList({ id, items, active, isMentions, onHover, onPick }: Props) {
  return (
    <ul
      id={id}
      className={isMentions ? 'composer-slash-hints composer-slash-hints--mentions' : 'composer-slash-hints'}
      role="listbox"
      aria-label={isMentions ? 'Участники пространства' : 'Подсказки слэш-команд'}
    >
      {items.map((item, index) => (
        <li key={item.id} role="option" aria-selected={index === active}>
          <button
            type="button"
            tabIndex={-1}
            className={index === active ? 'composer-slash-hints__btn composer-slash-hints__btn--active' : 'composer-slash-hints__btn'}
            onMouseEnter={() => onHover(index)}
            onMouseDown={(event) => {
              event.preventDefault();
              onPick(item);
            }}
          >
            <span className="composer-slash-hints__template">{item.template}</span>
            <span className="composer-slash-hints__desc">{item.description}</span>
          </button>
        </li>
      ))}
    </ul>
  );
}
