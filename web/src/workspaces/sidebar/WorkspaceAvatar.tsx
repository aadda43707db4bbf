import { AvatarImage } from '../../ui';
import { normalize_avatar_urls, pick_avatar_url } from '../../session';
import { SidebarAvatarFrame } from '../../ui';

type Props = { workspace: { name: string; avatar: unknown; avatar_url: string | null }; size?: 'row' | 'small' };

/** The workspace's picture, else the initial of its name, inside the corner marks of the sidebar. */
export function WorkspaceAvatar({ workspace, size = 'row' }: Props) {
  const sources = pick_avatar_url(normalize_avatar_urls(workspace.avatar, workspace.avatar_url), 'list');
  return (
    <SidebarAvatarFrame size={size}>
      <AvatarImage sources={sources} name={workspace.name} />
    </SidebarAvatarFrame>
  );
}
