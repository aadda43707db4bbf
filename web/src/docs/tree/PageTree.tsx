// The library's page tree: rows in tree order under expanded parents, dragged by pointer or touch
// onto a zone of another row (before, inside, after), a row menu, a child-page button and, while
// a page is being moved by picking, rows that take it.
import {
  DndContext,
  PointerSensor,
  TouchSensor,
  pointerWithin,
  useDraggable,
  useDroppable,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
} from '@dnd-kit/core';
import { memo, useMemo, useState, type CSSProperties } from 'react';
import { DropdownMenu, type DropdownMenuItem } from '../../ui';
import { shown_title } from '../model/records';
import { GlobeIcon } from '../styles/docIcons';
import { descendant_ids, doc_drop_position, type DropTarget, type DropZone, type TreeIndex } from './treeModel';
import type { TreeRow } from './visibleRows';

export type PageTreeActions = {
  onOpen(pageId: string): void;
  onToggle(pageId: string): void;
  onCreateChild(pageId: string): void;
  onPublish(pageId: string): void;
  onDuplicate(pageId: string): void;
  onDelete(pageId: string): void;
  onMove(pageId: string, to: DropTarget): void;
};

type Props = PageTreeActions & {
  index: TreeIndex;
  rows: TreeRow[];
  expanded: ReadonlySet<string>;
  selectedId: string | null;
  /** The page being moved by picking, or null. */
  movingId: string | null;
  onPickTarget(pageId: string): void;
};

type Hover = { targetId: string; zone: DropZone; valid: boolean };

const ZONES: DropZone[] = ['before', 'inside', 'after'];

function zone_id(pageId: string, zone: DropZone): string {
  return `${zone}:${pageId}`;
}

function parse_zone(id: string): { pageId: string; zone: DropZone } | null {
  const at = id.indexOf(':');
  const zone = id.slice(0, at) as DropZone;
  return ZONES.includes(zone) ? { pageId: id.slice(at + 1), zone } : null;
}

export function PageTree(props: Props) {
  const { index, rows, movingId } = props;
  const [draggingId, setDraggingId] = useState<string | null>(null);
  const [hover, setHover] = useState<Hover | null>(null);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 6 } }),
    useSensor(TouchSensor, { activationConstraint: { delay: 250, tolerance: 5 } }),
  );
  const blocked = useMemo(() => {
    if (!movingId) return null;
    const ids = descendant_ids(index, movingId);
    ids.add(movingId);
    return ids;
  }, [index, movingId]);

  const onDragStart = (event: DragStartEvent) => setDraggingId(String(event.active.id));
  const onDragOver = (event: DragOverEvent) => {
    const over = event.over ? parse_zone(String(event.over.id)) : null;
    if (!over) {
      setHover(null);
      return;
    }
    const valid = doc_drop_position(index, String(event.active.id), over.pageId, over.zone) !== null;
    setHover({ targetId: over.pageId, zone: over.zone, valid });
  };
  const onDragEnd = (event: DragEndEvent) => {
    setDraggingId(null);
    setHover(null);
    const over = event.over ? parse_zone(String(event.over.id)) : null;
    if (!over) return;
    const pageId = String(event.active.id);
    const to = doc_drop_position(index, pageId, over.pageId, over.zone);
    if (to) props.onMove(pageId, to);
  };

  const classes = ['doc-page-tree'];
  if (draggingId) classes.push('is-drag-active');
  if (movingId) classes.push('doc-page-tree--move-pick');

  return (
    <DndContext
      sensors={sensors}
      collisionDetection={pointerWithin}
      onDragStart={onDragStart}
      onDragOver={onDragOver}
      onDragEnd={onDragEnd}
      onDragCancel={() => {
        setDraggingId(null);
        setHover(null);
      }}
    >
      <ul className={classes.join(' ')} role="tree" aria-label="Страницы">
        {rows.map((row) => (
          <TreeRowView
            key={row.node.id}
            row={row}
            isExpanded={props.expanded.has(row.node.id)}
            isSelected={row.node.id === props.selectedId}
            isDragging={row.node.id === draggingId}
            drop={hover && hover.valid && hover.targetId === row.node.id ? hover.zone : null}
            moveState={!movingId ? null : row.node.id === movingId ? 'source' : blocked?.has(row.node.id) ? 'invalid' : 'target'}
            actions={props}
          />
        ))}
      </ul>
    </DndContext>
  );
}

type RowProps = {
  row: TreeRow;
  isExpanded: boolean;
  isSelected: boolean;
  isDragging: boolean;
  drop: DropZone | null;
  moveState: 'source' | 'invalid' | 'target' | null;
  actions: PageTreeActions & { onPickTarget(pageId: string): void };
};

const TreeRowView = memo(function TreeRowView({ row, isExpanded, isSelected, isDragging, drop, moveState, actions }: RowProps) {
  const { node, depth, hasChildren } = row;
  const drag = useDraggable({ id: node.id, disabled: moveState !== null });
  const title = shown_title(node.title.trim());
  const classes = ['doc-page-tree-node'];
  if (isSelected) classes.push('is-selected');
  if (isDragging) classes.push('is-dragging');
  if (drop) classes.push(`is-drop-${drop}`);
  if (moveState === 'invalid' || moveState === 'source') classes.push('doc-page-tree-node--move-invalid');
  if (moveState === 'source') classes.push('doc-page-tree-node--move-source');

  const open = () => {
    if (moveState === 'target') actions.onPickTarget(node.id);
    else if (moveState === null) actions.onOpen(node.id);
  };
  const menu: DropdownMenuItem[] = [
    { id: 'publish', label: 'Публикация…', onSelect: () => actions.onPublish(node.id) },
    { id: 'duplicate', label: 'Создать копию', onSelect: () => actions.onDuplicate(node.id) },
    { id: 'delete', label: 'Удалить', danger: true, onSelect: () => actions.onDelete(node.id) },
  ];

  return (
    <li
      className={classes.join(' ')}
      role="treeitem"
      aria-selected={isSelected}
      aria-expanded={hasChildren ? isExpanded : undefined}
      data-page-id={node.id}
      style={{ '--doc-tree-depth': depth } as CSSProperties}
    >
      <DropZones pageId={node.id} />
      <div className="doc-page-tree-node__row" ref={drag.setNodeRef} {...drag.attributes} {...drag.listeners} role="presentation">
        <button
          type="button"
          className="doc-page-tree-node__toggle"
          aria-label={isExpanded ? 'Свернуть' : 'Развернуть'}
          disabled={!hasChildren}
          onClick={() => actions.onToggle(node.id)}
        >
          {hasChildren ? (isExpanded ? '▾' : '▸') : '·'}
        </button>
        <button type="button" className="doc-page-tree-node__title" onClick={open} aria-current={isSelected ? 'page' : undefined}>
          {title}
        </button>
        {node.is_published ? (
          <span className="doc-page-tree-node__globe" title="Есть публичная ссылка" role="img" aria-label="Есть публичная ссылка">
            <GlobeIcon />
          </span>
        ) : null}
        {moveState === null ? (
          <span className="doc-page-tree-node__actions" onPointerDown={(event) => event.stopPropagation()}>
            <button type="button" className="doc-page-tree-node__add" aria-label="Дочерняя страница" title="Дочерняя страница" onClick={() => actions.onCreateChild(node.id)}>
              +
            </button>
            <DropdownMenu items={menu} title="Меню страницы" menuLabel={`Меню страницы ${title}`} className="doc-page-tree-node__menu" />
          </span>
        ) : null}
      </div>
    </li>
  );
});

function DropZones({ pageId }: { pageId: string }) {
  const before = useDroppable({ id: zone_id(pageId, 'before') });
  const inside = useDroppable({ id: zone_id(pageId, 'inside') });
  const after = useDroppable({ id: zone_id(pageId, 'after') });
  return (
    <>
      <span ref={before.setNodeRef} className="doc-page-tree-node__slot doc-page-tree-node__slot--before" aria-hidden="true" />
      <span ref={inside.setNodeRef} className="doc-page-tree-node__slot doc-page-tree-node__slot--inside" aria-hidden="true" />
      <span ref={after.setNodeRef} className="doc-page-tree-node__slot doc-page-tree-node__slot--after" aria-hidden="true" />
    </>
  );
}
