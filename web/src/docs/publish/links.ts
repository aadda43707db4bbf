// Addresses of a page: its deep link in the app and the public address of a link token.
import { api_origin, effective_api_origin, strip_trailing_slashes } from '../../shell';

/** "<origin>/?openDoc=<workspace>/<topic>/<page>" */
export function doc_deep_link(workspaceId: string, topicId: string, pageId: string): string {
  return `${strip_trailing_slashes(effective_api_origin())}/?openDoc=${workspaceId}/${topicId}/${pageId}`;
}

/** "/p/<token>" on the API origin, or on its own when none is set. */
export function public_page_url(token: string): string {
  return `${strip_trailing_slashes(api_origin())}/p/${encodeURIComponent(token)}`;
}
