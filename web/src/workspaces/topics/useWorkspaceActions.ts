// Renaming, deleting and leaving a workspace from its menus (the wide rail and the narrow topics
// screen): each asks first, shows a failure in an alert and changes nothing on screen until the
// service has agreed.
import { useCallback } from 'react';
import { rename_workspace } from '../actions';
import { raise_workspace_list_epoch } from '../listEpochs';
import type { Workspace } from '../records';
import { delete_workspace, remove_member } from '../workspaceApi';

const error_text = (error: unknown) => (error instanceof Error ? error.message : String(error));

export type WorkspaceActions = {
  rename(): void;
  remove(): void;
  leave(): void;
};

type Handlers = {
  /** The new name, after the service took it. */
  onRenamed?: (name: string) => void;
  /** The workspace is gone for this user (deleted or left). */
  onGone: () => void;
};

export function useWorkspaceActions(workspace: Pick<Workspace, 'id' | 'name'> | null, userId: string | null, { onRenamed, onGone }: Handlers): WorkspaceActions {
  const rename = useCallback(() => {
    if (!workspace) return;
    const typed = window.prompt('Новое имя пространства:', workspace.name);
    if (typed === null) return;
    rename_workspace(workspace, typed).then(
      (changed) => {
        if (!changed) return;
        raise_workspace_list_epoch();
        if (changed.name !== undefined) onRenamed?.(changed.name);
      },
      (error: unknown) => window.alert(error_text(error)),
    );
  }, [workspace, onRenamed]);

  const gone = useCallback(() => {
    raise_workspace_list_epoch();
    onGone();
  }, [onGone]);

  const remove = useCallback(() => {
    if (!workspace) return;
    if (!window.confirm(`Удалить пространство «${workspace.name}»? Все подпространства и сообщения будут удалены.`)) return;
    delete_workspace(workspace.id).then(gone, (error: unknown) => window.alert(error_text(error)));
  }, [workspace, gone]);

  const leave = useCallback(() => {
    if (!workspace || !userId) return;
    if (!window.confirm(`Покинуть пространство «${workspace.name}»? Вы потеряете доступ к подпространствам и сообщениям.`)) return;
    remove_member(workspace.id, userId).then(gone, (error: unknown) => window.alert(error_text(error)));
  }, [workspace, userId, gone]);

  return { rename, remove, leave };
}
