// "Изменить аватар": the picked image is cropped square, sent as the workspace's picture, and the
// new picture handed back. Anything that is not an image is refused before the crop.
import { Suspense, useCallback, useRef, useState, type ChangeEvent, type ReactNode } from 'react';
import { LazyImageCropDialog } from '../../ui';
import type { AvatarUrls } from '../../session';
import { refresh_topic_list } from '../topicListScheduler';
import { set_workspace_avatar } from '../workspaceApi';

export type WorkspaceAvatarChange = { avatar_url: string | null; avatar: AvatarUrls | null };

type Picker = { pick: () => void; isBusy: boolean; element: ReactNode };

export function useWorkspaceAvatarPicker(workspaceId: string, onChanged: (change: WorkspaceAvatarChange) => void): Picker {
  const inputRef = useRef<HTMLInputElement>(null);
  const [picked, setPicked] = useState<File | null>(null);
  const [isBusy, setBusy] = useState(false);
  const changedRef = useRef(onChanged);
  changedRef.current = onChanged;

  const pick = useCallback(() => {
    if (!isBusy) inputRef.current?.click();
  }, [isBusy]);

  const choose = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0] ?? null;
    // The same file picked again must fire another change.
    event.target.value = '';
    if (!file) return;
    if (!file.type.startsWith('image/')) {
      window.alert('Выберите изображение');
      return;
    }
    setPicked(file);
  };

  const upload = (cropped: File) => {
    setPicked(null);
    setBusy(true);
    set_workspace_avatar(workspaceId, cropped).then(
      (change) => {
        setBusy(false);
        changedRef.current(change);
        // The sidebar's list reloads at once, even when the socket's notice does not come.
        refresh_topic_list(workspaceId);
      },
      (error: unknown) => {
        setBusy(false);
        window.alert(error instanceof Error ? error.message : String(error));
      },
    );
  };

  const element = (
    <>
      <input ref={inputRef} type="file" accept="image/*" hidden aria-label="Аватар пространства" onChange={choose} />
      {picked ? (
        <Suspense fallback={null}>
          <LazyImageCropDialog file={picked} isSquare onDone={upload} onBack={() => setPicked(null)} />
        </Suspense>
      ) : null}
    </>
  );
  return { pick, isBusy, element };
}
