// The service's page-meta frames (another writer saved a page) become the app event that the
// open library listens to: its tree and open page take the new title and revision.
import { useMemo, type ReactNode } from 'react';
import { useFrameHandlers, type FrameHandlers } from '../../realtime';
import { raise_app_event } from '../../shell';

export function DocsMetaRelay({ children }: { children: ReactNode }) {
  const handlers = useMemo<FrameHandlers>(
    () => ({
      'workspace.docs.page.meta': (payload) =>
        raise_app_event('quen:docs-page-meta', {
          kind: 'workspace',
          workspace_id: payload.workspace_id,
          topic_id: payload.topic_id,
          page_id: payload.page_id,
          title: payload.title,
          revision: payload.revision,
        }),
      'vault.docs.page.meta': (payload) =>
        raise_app_event('quen:docs-page-meta', { kind: 'vault', vault_id: payload.vault_id, page_id: payload.page_id, title: payload.title, revision: payload.revision }),
    }),
    [],
  );
  useFrameHandlers('documentation', handlers);
  return <>{children}</>;
}
