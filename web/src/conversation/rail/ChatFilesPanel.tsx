// "Файлы": the pictures, files and voice messages of the loaded history; choosing one jumps to it.
import { memo, useMemo } from 'react';
import { type LocalMessageRow } from '../core';
import { MaskIcon } from '../../ui';
import { panel_time_label } from '../display/timeLabels';
import { chat_file_entries } from './filesPanel';

type Props = { rows: readonly LocalMessageRow[]; onSelect: (messageId: string) => void };

function ChatFilesPanel({ rows, onSelect }: Props) {
  const entries = useMemo(() => chat_file_entries(rows), [rows]);
  return (
    <section className="rail-panel chat-files-panel" aria-label="Файлы">
      <h3 className="rail-panel__title">Файлы</h3>
      {entries.length === 0 ? (
        <p className="rail-panel__empty">Нет вложений в загруженной истории</p>
      ) : (
        <ul className="rail-panel__list">
          {entries.map((entry) => (
            <li key={entry.messageId}>
              <button type="button" className="rail-panel__entry" onClick={() => onSelect(entry.messageId)}>
                <MaskIcon name={entry.kind === 'image' ? 'image' : 'paperclip'} size={16} className="rail-panel__icon" />
                <span className="rail-panel__label" dir="auto">
                  {entry.label}
                </span>
                <span className="rail-panel__time">{panel_time_label(entry.createdAt)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export const chat_files_panel = memo(ChatFilesPanel);
export { chat_files_panel as ChatFilesPanel };
