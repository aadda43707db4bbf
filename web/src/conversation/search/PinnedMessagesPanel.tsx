// "Закреплённые": the conversation's pinned messages; choosing one jumps to it.
import { type LocalMessageRow, type PinnedMessage } from '../core';
import { MaskIcon } from '../../ui';
import { pinned_entry } from './pinnedPreview';
import './SearchPanels.css';

type Props = {
  pins: readonly PinnedMessage[];
  rowsById: ReadonlyMap<string, LocalMessageRow>;
  onSelect: (messageId: string) => void;
  onClose: () => void;
  isRail: boolean;
};

export function PinnedMessagesPanel({ pins, rowsById, onSelect, onClose, isRail }: Props) {
  const entries = pins.map((pin) => pinned_entry(pin, rowsById));
  return (
    <section className={isRail ? 'search-panel search-panel--rail rail-panel' : 'search-panel search-panel--overlay'} role="region" aria-label="Закреплённые сообщения">
      <div className="search-panel__bar">
        <h3 className="rail-panel__title search-panel__heading">Закреплённые</h3>
        {isRail ? null : (
          <button type="button" className="search-panel__close" aria-label="Закрыть список" onClick={onClose}>
            <MaskIcon name="x" size={14} />
          </button>
        )}
      </div>
      {entries.length === 0 ? (
        <p className="search-panel__state">Нет закреплённых сообщений</p>
      ) : (
        <ul className="search-panel__results">
          {entries.map((entry) => (
            <li key={entry.messageId}>
              <button type="button" className="search-panel__result" onClick={() => onSelect(entry.messageId)}>
                <span className="search-panel__result-head">
                  <span className="search-panel__result-title" dir="auto">
                    {entry.author}
                  </span>
                  <span className="search-panel__time">{entry.time}</span>
                </span>
                <span className="search-panel__preview" dir="auto">
                  {entry.preview}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export { PinnedMessagesPanel as pinned_messages_panel };
