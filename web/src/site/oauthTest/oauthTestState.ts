// State of the OAuth test page: the stage, the chosen provider, the timeline, the result and the
// error. The reducer is the only place that knows the shape.
import type { OAuthProviderId } from '../../session/auth/oauth';

export type OAuthTestStage = 'idle' | 'building_request' | 'redirecting' | 'exchanging_code' | 'signed_in' | 'failed';

export const STAGE_LABEL: Readonly<Record<OAuthTestStage, string>> = {
  idle: 'Ожидание запуска',
  building_request: 'Собираем authorization request',
  redirecting: 'Перенаправление к провайдеру',
  exchanging_code: 'Обмениваем code на токены',
  signed_in: 'OAuth успешно завершён',
  failed: 'Ошибка OAuth-потока',
};

export const TIMELINE_LIMIT = 12;

export type OAuthTestResult = {
  provider: OAuthProviderId;
  hasAccessToken: boolean;
  hasRefreshToken: boolean;
  hasIdToken: boolean;
  tokenType: string | null;
  expiresIn: number | null;
  profile: unknown;
  /** ISO 8601. */
  issuedAt: string;
  userId: string;
  hasServiceToken: boolean;
};

export type OAuthTestState = {
  stage: OAuthTestStage;
  provider: OAuthProviderId | null;
  /** Newest first. */
  timeline: string[];
  result: OAuthTestResult | null;
  error: string;
  isBusy: boolean;
};

export type OAuthTestAction =
  | { type: 'start'; provider: OAuthProviderId }
  | { type: 'log'; line: string }
  | { type: 'redirecting' }
  | { type: 'exchanging'; provider: OAuthProviderId }
  | { type: 'signed-in'; result: OAuthTestResult }
  | { type: 'fail'; error: string };

export const initial_oauth_test_state: OAuthTestState = {
  stage: 'idle',
  provider: null,
  timeline: [],
  result: null,
  error: '',
  isBusy: false,
};

/** "[hh:mm:ss] text" in the Russian time format. */
export function timeline_line(text: string, at: Date): string {
  const time = at.toLocaleTimeString('ru-RU', { hour: '2-digit', minute: '2-digit', second: '2-digit' });
  return `[${time}] ${text}`;
}

export function oauth_test_reducer(state: OAuthTestState, action: OAuthTestAction): OAuthTestState {
  switch (action.type) {
    case 'start':
      return { ...state, isBusy: true, stage: 'building_request', error: '', result: null, provider: action.provider, timeline: [] };
    case 'log':
      return { ...state, timeline: [action.line, ...state.timeline].slice(0, TIMELINE_LIMIT) };
    case 'redirecting':
      return { ...state, stage: 'redirecting' };
    case 'exchanging':
      return { ...state, isBusy: true, stage: 'exchanging_code', provider: action.provider, error: '' };
    case 'signed-in':
      return { ...state, isBusy: false, stage: 'signed_in', result: action.result };
    case 'fail':
      return { ...state, isBusy: false, stage: 'failed', error: action.error };
    default: {
      const never: never = action;
      return never;
    }
  }
}
