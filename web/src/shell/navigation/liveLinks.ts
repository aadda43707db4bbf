// The link rules against the live page and platform: what the message renderer and the link
// previews ask.
import { is_desktop_shell, is_first_party_host, is_native_shell } from '../platform';
import { is_in_app_link as is_in_app_link_in, link_target_for as link_target_in, type LinkContext } from './deepLinks';

export function live_link_context(): LinkContext {
  return {
    pageHref: typeof window === 'undefined' ? 'http://localhost/' : window.location.href,
    isInHost: is_desktop_shell() || is_native_shell(),
    isFirstPartyHost: is_first_party_host,
  };
}

export function is_in_app_link(text: string): boolean {
  return is_in_app_link_in(text, live_link_context());
}

export function link_target_for(text: string): '_self' | '_blank' {
  return link_target_in(text, live_link_context());
}
