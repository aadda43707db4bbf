// The administrator console's state: the access check at start, the three lists, and the
// actions. One busy flag serialises loads and actions; granting and revoking do not take it.
import { useCallback, useEffect, useRef, useState } from 'react';
import { get_session_token } from '../../session';
import { admin_request, type AdminAnswer } from './adminApi';
import {
  authorization_header,
  error_text,
  is_authorized,
  USERS_PAGE_LIMIT,
  type AdminAccess,
  type AdminOverview,
  type AdminRow,
  type AdminUsersPage,
  type Json,
} from './adminState';

export type AdminConsole = {
  access: AdminAccess;
  username: string | null;
  credential: string;
  isAuthorized: boolean;
  isBusy: boolean;
  error: string | null;
  overview: AdminOverview | null;
  users: AdminUsersPage | null;
  admins: AdminRow[];
  setCredential: (text: string) => void;
  resetCredential: () => void;
  reload: () => void;
  reloadOverview: () => void;
  reloadAdmins: () => void;
  loadUsers: (offset: number) => void;
  /** Runs an action under the busy flag, clearing the error line first; a network failure shows its message. */
  runAction: (path: string, body: Json) => Promise<AdminAnswer | null>;
  /** Granting and revoking: outside the busy flag, errors reported to the caller. */
  callUnserialized: (path: string, body: Json) => Promise<AdminAnswer>;
  showError: (text: string) => void;
};

function message_of(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function useAdminConsole(): AdminConsole {
  const [access, setAccess] = useState<AdminAccess>('checking');
  const [username, setUsername] = useState<string | null>(null);
  const [credential, setCredentialText] = useState('');
  const [busyCount, setBusyCount] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [overview, setOverview] = useState<AdminOverview | null>(null);
  const [users, setUsers] = useState<AdminUsersPage | null>(null);
  const [admins, setAdmins] = useState<AdminRow[]>([]);

  // Requests read the latest access and credential, not those of the render that started them.
  const auth = useRef({ access, credential });
  auth.current = { access, credential };
  const request = useCallback((path: string, body?: Json) => {
    const { access: currentAccess, credential: typed } = auth.current;
    const authorization = authorization_header(currentAccess, get_session_token(), typed);
    return admin_request(path, body === undefined ? { authorization } : { method: 'POST', authorization, body });
  }, []);

  const busy = useCallback(async <T,>(work: () => Promise<T>): Promise<T> => {
    setBusyCount((count) => count + 1);
    try {
      return await work();
    } finally {
      setBusyCount((count) => count - 1);
    }
  }, []);

  const loadOverview = useCallback(
    () =>
      busy(async () => {
        setError(null);
        try {
          const answer = await request('/api/admin/overview');
          if (answer.ok) {
            setOverview(answer.data as AdminOverview);
          } else {
            setOverview(null);
            setError(error_text(answer.data, 'overview', answer.status));
          }
        } catch (failure) {
          setOverview(null);
          setError(message_of(failure));
        }
      }),
    [busy, request],
  );

  const loadUsers = useCallback(
    (offset: number) =>
      void busy(async () => {
        setError(null);
        try {
          const answer = await request(`/api/admin/users?limit=${USERS_PAGE_LIMIT}&offset=${offset}`);
          if (answer.ok) {
            setUsers(answer.data as AdminUsersPage);
          } else {
            setUsers(null);
            setError(error_text(answer.data, 'users', answer.status));
          }
        } catch (failure) {
          setUsers(null);
          setError(message_of(failure));
        }
      }),
    [busy, request],
  );

  // A failed list load keeps the old list without a word.
  const loadAdmins = useCallback(
    () =>
      void busy(async () => {
        try {
          const answer = await request('/api/admin/admins');
          if (answer.ok && Array.isArray(answer.data.admins)) setAdmins(answer.data.admins as AdminRow[]);
        } catch {
          // ignored: the old list stays
        }
      }),
    [busy, request],
  );

  const reload = useCallback(() => {
    void loadOverview();
    loadUsers(0);
    loadAdmins();
  }, [loadOverview, loadUsers, loadAdmins]);

  useEffect(() => {
    let isCurrent = true;
    const token = get_session_token();
    if (!token) {
      setAccess('no_jwt');
      return undefined;
    }
    admin_request('/api/admin/me', { authorization: `Bearer ${token}` })
      .then((answer) => {
        if (!isCurrent) return;
        if (answer.data.is_admin === true) {
          setUsername(typeof answer.data.username === 'string' ? answer.data.username : null);
          setAccess('admin');
        } else {
          setAccess('not_admin');
        }
      })
      .catch(() => {
        if (isCurrent) setAccess('no_jwt');
      });
    return () => {
      isCurrent = false;
    };
  }, []);

  const isAuthorized = is_authorized(access, credential);
  const wasAuthorized = useRef(false);
  useEffect(() => {
    if (isAuthorized && !wasAuthorized.current) reload();
    wasAuthorized.current = isAuthorized;
  }, [isAuthorized, reload]);

  const resetCredential = useCallback(() => {
    setCredentialText('');
    setOverview(null);
    setUsers(null);
    setAdmins([]);
  }, []);

  const runAction = useCallback(
    (path: string, body: Json) =>
      busy(async () => {
        setError(null);
        try {
          return await request(path, body);
        } catch (failure) {
          setError(message_of(failure));
          return null;
        }
      }),
    [busy, request],
  );

  const callUnserialized = useCallback((path: string, body: Json) => request(path, body), [request]);

  return {
    access,
    username,
    credential,
    isAuthorized,
    isBusy: busyCount > 0,
    error,
    overview,
    users,
    admins,
    setCredential: setCredentialText,
    resetCredential,
    reload,
    reloadOverview: () => void loadOverview(),
    reloadAdmins: loadAdmins,
    loadUsers,
    runAction,
    callUnserialized,
    showError: setError,
  };
}
