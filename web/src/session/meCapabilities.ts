// What the service lets the signed-in account do beyond its own records (GET /api/me/capabilities):
// invite people, and act as the platform's integration manager. Each counts only when exactly
// true; while unknown, or when the call fails, nothing is allowed.
import { as_record } from './jsonValues';
import { rest_call } from './restCall';

export type MeCapabilities = {
  can_create_registration_invites: boolean;
  is_platform_integration_manager: boolean;
};

export const NO_CAPABILITIES: MeCapabilities = { can_create_registration_invites: false, is_platform_integration_manager: false };

export function normalize_me_capabilities(value: unknown): MeCapabilities {
  const body = as_record(value) ?? {};
  return {
    can_create_registration_invites: body.can_create_registration_invites === true,
    is_platform_integration_manager: body.is_platform_integration_manager === true,
  };
}

export async function fetch_me_capabilities(signal?: AbortSignal): Promise<MeCapabilities> {
  return normalize_me_capabilities((await rest_call('/api/me/capabilities', { label: 'capabilities', signal })).body);
}
