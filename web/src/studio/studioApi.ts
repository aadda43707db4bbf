// The studio calls of the service. Each reads the bearer token first ("нет токена"), and a
// refused answer fails with its `error` code, else with the call's label and the status.
import { api_path, rest_call } from '../session';
import { normalize_studio, type Studio } from './studioRecords';

const NO_STUDIO = 'нет studio';

function studio_of(body: Record<string, unknown>): Studio {
  const studio = normalize_studio(body.studio);
  if (!studio) throw new Error(NO_STUDIO);
  return studio;
}

export async function list_studios(): Promise<Studio[]> {
  const { body } = await rest_call('/api/studio/studios', { label: 'studio list' });
  const list = Array.isArray(body.studios) ? body.studios : [];
  return list.map(normalize_studio).filter((studio): studio is Studio => studio !== null);
}

export async function create_studio(name: string): Promise<Studio> {
  const { body } = await rest_call('/api/studio/studios', { method: 'POST', json: { name }, label: 'studio create' });
  return studio_of(body);
}

export async function select_studio(studioId: string): Promise<Studio> {
  const { body } = await rest_call(api_path`/api/studio/studios/${studioId}/select`, { method: 'POST', json: {}, label: 'studio select' });
  return studio_of(body);
}

export async function rename_studio(studioId: string, name: string): Promise<Studio> {
  const { body } = await rest_call(api_path`/api/studio/studios/${studioId}`, { method: 'PATCH', json: { name }, label: 'studio patch' });
  return studio_of(body);
}

export async function delete_studio(studioId: string): Promise<void> {
  await rest_call(api_path`/api/studio/studios/${studioId}`, { method: 'DELETE', label: 'studio delete' });
}
