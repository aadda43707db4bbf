// The per-message permissions the list asks for each row, kept stable while their inputs stay.
import { useCallback, useMemo } from 'react';
import type { LocalMessageRow } from '../core';
import { row_permissions, type PermissionInputs } from './rowPermissions';

export function useRowPermissions({ kind, ownUserId, topicRights, areActionsAllowed, pinnedIds }: Omit<PermissionInputs, 'canForward'>) {
  const inputs = useMemo(
    () => ({ kind, ownUserId, topicRights, areActionsAllowed, canForward: true, pinnedIds }),
    [kind, ownUserId, topicRights, areActionsAllowed, pinnedIds],
  );
  return useCallback((row: LocalMessageRow) => row_permissions(row, inputs), [inputs]);
}
