import { useCallback, useEffect, useMemo, useReducer, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useSessionResetRegistry } from '../../shell';
import { AuthCallError, type RegisterRequest } from './authApi';
import { AuthContext, type AuthContextValue } from './authContext';
import type { AuthEnvironment, AuthKeys, AvatarUrls, ClientVersionBlock, IdentityRow, OAuthHost } from './authEnvironment';
import { address_without_invite, address_without_verify_token, invite_token_from, verify_email_token_from, type AuthTab } from './authLinks';
import { boot_failure_text, error_text, is_email_form, normalize_email, normalize_username, registration_error } from './authRules';
import { auth_form_reducer, initial_auth_form_state } from './authState';
import { AUTH_TEXT, REGISTER_ERROR_TEXT, VERIFY_EMAIL_ERROR_TEXT } from './authTexts';
import { boot_reducer, initial_boot_state, type BootItemKey, type BootItemState } from './bootChecklist';
import type { SignInFields } from './signInForm';
import { useHandoffConfirmation } from './useHandoffConfirmation';

export { useAuth, useOptionalAuth, type AuthContextValue } from './authContext';

export const HIDE_WITHOUT_SESSION_MS = 950;
export const HOLD_RETEST_MS = 250;
export const AUTO_ENTER_AFTER_AUTH_MS = 6000;

/** Codes the service sends for sign-in failures that no screen text covers yet. */
const LOGIN_ERROR_TEXT: Readonly<Record<string, string>> = {
  INVALID_CREDENTIALS: 'Неверный email или пароль.',
};
const EXTRA_REGISTER_ERROR_TEXT: Readonly<Record<string, string>> = {
  EMAIL_TAKEN: 'Этот email уже зарегистрирован.',
};

type Props = { environment: AuthEnvironment; children: ReactNode };

export function AuthProvider({ environment: env, children }: Props) {
  const registry = useSessionResetRegistry();
  const [form, formDispatch] = useReducer(auth_form_reducer, undefined, initial_auth_form_state);
  const [boot, bootDispatch] = useReducer(boot_reducer, undefined, initial_boot_state);
  const [sodiumReady, setSodiumReady] = useState(false);
  const [identityRow, setIdentityRowState] = useState<IdentityRow | null>(null);
  const [keys, setKeysState] = useState<AuthKeys | null>(null);
  const [myAvatarUrls, setMyAvatarUrls] = useState<AvatarUrls | null>(null);
  const [clientVersionBlocked, setClientVersionBlocked] = useState<ClientVersionBlock | null>(null);
  const [registrationOpen, setRegistrationOpen] = useState(() => env.requirements.cachedOpenRegistration());
  const [oauthBusyProvider, setOauthBusyProvider] = useState<string | null>(null);
  const handoffConfirmation = useHandoffConfirmation();

  const pwaBootUpdate = useSyncExternalStore(env.boot.phase.subscribe, env.boot.phase.get);
  const bootOverlayMode = useSyncExternalStore(env.boot.mode.subscribe, env.boot.mode.get);
  const bootDismissBlockedSw = useSyncExternalStore(env.boot.deploying.subscribe, env.boot.deploying.get);

  const keysRef = useRef<AuthKeys | null>(null);
  const identityRowRef = useRef<IdentityRow | null>(null);
  const formRef = useRef(form);
  formRef.current = form;
  const envRef = useRef(env);
  envRef.current = env;
  const mountedRef = useRef(true);
  useEffect(() => {
    mountedRef.current = true;
    return () => {
      mountedRef.current = false;
    };
  }, []);

  const setIdentityRow = useCallback((row: IdentityRow | null) => {
    identityRowRef.current = row;
    setIdentityRowState(row);
  }, []);
  const setKeys = useCallback((next: AuthKeys | null) => {
    keysRef.current = next;
    setKeysState(next);
  }, []);

  // The at-rest cache key follows the keys: present only while a key pair is held.
  useEffect(() => {
    envRef.current.setAtRestKey(keys);
  }, [keys]);

  const setBoot = useCallback((key: BootItemKey, state: BootItemState, detail?: string) => {
    bootDispatch({ type: 'boot-update', key, state, detail });
  }, []);
  const setMessage = useCallback((message: string) => formDispatch({ type: 'set-message', message }), []);

  const hideTimerRef = useRef<ReturnType<typeof setTimeout> | null>(null);
  const hideBoot = useCallback(() => {
    if (hideTimerRef.current) clearTimeout(hideTimerRef.current);
    const attempt = () => {
      hideTimerRef.current = null;
      const current = envRef.current;
      // An update being deployed holds the overlay; it is re-tested until the worker settles.
      if (current.boot.deploying.get()) {
        hideTimerRef.current = setTimeout(attempt, HOLD_RETEST_MS);
        return;
      }
      bootDispatch({ type: 'boot-hide' });
      current.boot.clearAfterUpdateLoad();
      current.boot.setModeFull();
    };
    attempt();
  }, []);
  useEffect(
    () => () => {
      if (hideTimerRef.current) clearTimeout(hideTimerRef.current);
    },
    [],
  );

  const forceEnterFromBoot = useCallback(() => {
    envRef.current.boot.clearDeploying();
    hideBoot();
  }, [hideBoot]);

  const establishSession = useCallback(
    async (session: { userId: string; username: string; email: string; token: string; publicKey?: string }) => {
      const current = envRef.current;
      current.tokens.set(session.token);
      await current.setActiveUserId(session.userId);
      const stored = identityRowRef.current ?? (await current.readIdentity());
      let built: AuthKeys | null = null;
      if (stored && stored.userId === session.userId && stored.publicKeyEdB64 && stored.secretKeyEdB64) {
        try {
          built = await current.buildKeys({ ...stored, username: session.username });
        } catch {
          built = null;
        }
      }
      const row: IdentityRow = {
        userId: session.userId,
        username: session.username,
        email: session.email,
        publicKeyEdB64: built && stored ? stored.publicKeyEdB64 : (session.publicKey ?? ''),
        secretKeyEdB64: built && stored ? stored.secretKeyEdB64 : '',
      };
      await current.saveIdentity(row);
      setIdentityRow(row);
      setKeys(built);
      formDispatch({ type: 'session-started' });
      setBoot('vault', 'done', `signed in @${session.username}`);
      setBoot('format', 'done', 'magic bytes KVRT');
    },
    [setBoot, setIdentityRow, setKeys],
  );

  // Identity boot: once, at mount.
  useEffect(() => {
    let cancelled = false;
    const current = envRef.current;
    let step: BootItemKey = 'sodium';
    const run = async () => {
      setBoot('sodium', 'active', 'loading runtime');
      setBoot('vault', 'active', 'checking IndexedDB');
      try {
        const [, stored] = await Promise.all([current.loadCrypto(), current.readIdentity()]);
        if (cancelled) return;
        setBoot('sodium', 'done', 'libsodium ready');
        setBoot('relay', 'done', 'version check async');
        step = 'vault';
        await current.setActiveUserId(stored?.userId ?? null);
        setIdentityRow(stored);
        let token = current.tokens.get();
        if (stored && token) {
          if (stored.publicKeyEdB64 && stored.secretKeyEdB64) {
            const built = await current.buildKeys(stored);
            if (cancelled) return;
            if (built) {
              setKeys(built);
              setBoot('vault', 'done', `identity @${stored.username}`);
            } else {
              // The stored keys do not fit together: the user signs in again.
              current.tokens.clear();
              token = null;
              const cleared = { ...stored, secretKeyEdB64: '' };
              await current.saveIdentity(cleared);
              setIdentityRow(cleared);
              setKeys(null);
              formDispatch({ type: 'prefill-login-email', email: stored.email });
              setBoot('vault', 'done', 'local keys need refresh — sign in again');
            }
          } else {
            setKeys(null);
            setBoot('vault', 'done', `session @${stored.username}`);
          }
        } else {
          if (stored) formDispatch({ type: 'prefill-login-email', email: stored.email });
          setBoot('vault', 'done', stored ? 'session expired — sign in again' : 'no local identity');
        }
        step = 'format';
        setBoot('format', 'done', 'magic bytes KVRT');
        setSodiumReady(true);
        if (!stored || !token) setTimeout(() => !cancelled && hideBoot(), HIDE_WITHOUT_SESSION_MS);
      } catch (error) {
        if (cancelled) return;
        const text = boot_failure_text(error);
        setMessage(text);
        setBoot(step, 'error', text);
      }
    };
    void run();
    return () => {
      cancelled = true;
    };
  }, [hideBoot, setBoot, setIdentityRow, setKeys, setMessage]);

  // The version check waits for the crypto runtime, as the first step of the boot.
  useEffect(() => {
    if (!sodiumReady) return;
    void Promise.resolve(envRef.current.requirements.checkClientRequirements()).catch(() => {});
  }, [sodiumReady]);

  useEffect(() => {
    let cancelled = false;
    envRef.current.requirements
      .fetchOpenRegistration()
      .then((open) => !cancelled && setRegistrationOpen(open))
      .catch(() => {});
    return () => {
      cancelled = true;
    };
  }, []);

  // Invite and verification links, once at mount.
  useEffect(() => {
    const current = envRef.current;
    let cancelled = false;
    if (!current.isSecondEdition()) {
      const token = invite_token_from(current.location.current());
      if (token) {
        formDispatch({ type: 'invite-check-start', token });
        current.api
          .inviteCheck(token)
          .then((valid) => {
            if (cancelled) return;
            current.location.replace(address_without_invite(current.location.current()));
            formDispatch({ type: valid ? 'invite-check-valid' : 'invite-check-invalid' });
          })
          .catch((error) => {
            if (!cancelled) formDispatch({ type: 'invite-check-failed', error: error_text(error) });
          });
      }
    }
    const verifyToken = verify_email_token_from(current.location.current());
    if (verifyToken) {
      setMessage('');
      current.api
        .verifyEmailConfirm(verifyToken)
        .then(() => {
          if (cancelled) return;
          formDispatch({ type: 'email-verified', message: AUTH_TEXT.emailVerified });
          hideBoot();
        })
        .catch((error) => {
          if (cancelled) return;
          const code = error instanceof AuthCallError ? error.code : null;
          setMessage((code && VERIFY_EMAIL_ERROR_TEXT[code]) || error_text(error));
        })
        .finally(() => {
          if (!cancelled) current.location.replace(address_without_verify_token(current.location.current()));
        });
    }
    return () => {
      cancelled = true;
    };
  }, [hideBoot, setMessage]);

  const oauthHost = useMemo<OAuthHost>(
    () => ({
      establishSession,
      setMessage,
      setBoot,
      resetBoot: () => bootDispatch({ type: 'boot-reset' }),
      hideBoot: () => {
        if (mountedRef.current) bootDispatch({ type: 'boot-hide' });
      },
      setBusy: setOauthBusyProvider,
      confirmHandoff: handoffConfirmation.confirm,
    }),
    [establishSession, handoffConfirmation.confirm, setBoot, setMessage],
  );

  useEffect(() => {
    const resume = envRef.current.oauth?.resume;
    if (resume) void resume(oauthHost).catch((error) => setMessage(error_text(error)));
    // Once per page: a provider callback is in the address only at load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const submitLogin = useCallback(async ({ loginEmail, loginPassword }: SignInFields) => {
    setMessage('');
    const email = normalize_email(loginEmail);
    if (!email || !loginPassword) {
      setMessage(AUTH_TEXT.loginRequired);
      return;
    }
    bootDispatch({ type: 'boot-reset' });
    setBoot('sodium', 'done', 'crypto keys not required');
    setBoot('vault', 'active', 'signing in');
    try {
      const result = await envRef.current.api.login(email, loginPassword);
      await establishSession({
        userId: result.user_id,
        username: result.username,
        email,
        token: result.token,
        publicKey: result.public_key_ed,
      });
    } catch (error) {
      const code = error instanceof AuthCallError ? error.code : null;
      let text: string;
      if (code === 'EMAIL_NOT_VERIFIED') {
        formDispatch({ type: 'set-pending-email', email });
        text = AUTH_TEXT.emailNotVerified;
      } else if (code === 'PASSWORD_NOT_SET') {
        text = AUTH_TEXT.passwordNotSet;
      } else {
        text = (code && LOGIN_ERROR_TEXT[code]) || error_text(error);
      }
      setMessage(text);
      setBoot('vault', 'error', text);
      if (mountedRef.current) bootDispatch({ type: 'boot-hide' });
    }
  }, [establishSession, setBoot, setMessage]);

  const submitRegister = useCallback(
    async (fields: SignInFields, legalAccepted?: unknown) => {
      setMessage('');
      const current = envRef.current;
      const state = formRef.current;
      const email = normalize_email(fields.regEmail);
      const username = normalize_username(fields.regUsername);
      const problem = registration_error({
        email,
        password: fields.regPassword,
        password2: fields.regPassword2,
        username: fields.regUsername,
        inviteCode: fields.regInviteCode,
        inviteOptional: registrationOpen || current.isSecondEdition() || Boolean(state.registrationInviteToken),
      });
      if (problem) {
        setMessage(problem);
        return;
      }
      bootDispatch({ type: 'boot-reset' });
      setBoot('sodium', 'done', 'crypto keys not required');
      setBoot('vault', 'active', 'generating keys and registering');
      try {
        const request: RegisterRequest = { email, password: fields.regPassword, username };
        if (state.registrationInviteToken) request.registration_invite_token = state.registrationInviteToken;
        else if (fields.regInviteCode.trim()) request.invite_code = fields.regInviteCode.trim();
        if (legalAccepted !== undefined && legalAccepted !== null) request.legal_accepted = legalAccepted;
        const result = await current.api.register(request);
        current.trackGoal('signup-success', { method: 'email' });
        formDispatch({ type: 'forget-invite' });
        if (result.kind === 'session') {
          await establishSession({ userId: result.user_id, username: result.username, email, token: result.token });
          formDispatch({ type: 'register-success' });
          return;
        }
        let message: string = AUTH_TEXT.accountCreated;
        if (result.email_verification_required) {
          message = result.email_sent ? AUTH_TEXT.accountCreatedMailSent : AUTH_TEXT.accountCreatedMailNotSent;
        }
        formDispatch({ type: 'registered-awaiting-verification', email, message });
        hideBoot();
        setBoot('vault', 'done', `account @${username}`);
      } catch (error) {
        const code = error instanceof AuthCallError ? error.code : null;
        const text = (code && (REGISTER_ERROR_TEXT[code] ?? EXTRA_REGISTER_ERROR_TEXT[code])) || error_text(error);
        setMessage(text);
        setBoot('vault', 'error', text);
        if (mountedRef.current) bootDispatch({ type: 'boot-hide' });
      }
    },
    [establishSession, hideBoot, registrationOpen, setBoot, setMessage],
  );

  const submitOAuth = useCallback(
    async (provider: string, legalAccepted?: unknown) => {
      const driver = envRef.current.oauth;
      if (!driver) return;
      setMessage('');
      setOauthBusyProvider(provider);
      try {
        await driver.submit(provider, legalAccepted ?? null, oauthHost);
      } catch (error) {
        const text = error_text(error);
        setMessage(text);
        setBoot('vault', 'error', text);
        oauthHost.hideBoot();
      } finally {
        if (mountedRef.current) setOauthBusyProvider(null);
      }
    },
    [oauthHost, setBoot, setMessage],
  );

  const resendEmailVerification = useCallback(async (fields: SignInFields) => {
    const email = normalize_email(formRef.current.emailVerificationPendingEmail || fields.loginEmail);
    if (!is_email_form(email)) {
      setMessage(AUTH_TEXT.resendNeedsEmail);
      return;
    }
    try {
      await envRef.current.api.verifyEmailRequest(email);
      formDispatch({ type: 'set-pending-email', email });
      setMessage(AUTH_TEXT.resendDone);
    } catch (error) {
      setMessage(error_text(error));
    }
  }, [setMessage]);

  const requestPasswordReset = useCallback(async (fields: SignInFields) => {
    const email = normalize_email(fields.loginEmail || fields.regEmail);
    if (!is_email_form(email)) {
      setMessage(AUTH_TEXT.resetNeedsEmail);
      return;
    }
    try {
      await envRef.current.api.passwordResetRequest(email);
      setMessage(AUTH_TEXT.resetRequested);
    } catch (error) {
      setMessage(error_text(error));
    }
  }, [setMessage]);

  const handleRenameUsername = useCallback(
    async (name: string) => {
      const normalized = normalize_username(name);
      if (!normalized) {
        formDispatch({ type: 'set-rename-error', error: AUTH_TEXT.renameInvalid });
        throw new Error('INVALID_USERNAME');
      }
      const row = identityRowRef.current;
      if (!row) {
        formDispatch({ type: 'set-rename-error', error: AUTH_TEXT.renameNoSession });
        throw new Error(AUTH_TEXT.renameNoSession);
      }
      try {
        await envRef.current.api.renameUsername(normalized);
      } catch (error) {
        const code = error instanceof AuthCallError ? error.code : null;
        formDispatch({ type: 'set-rename-error', error: code === 'USERNAME_TAKEN' ? AUTH_TEXT.renameTaken : error_text(error) });
        throw error;
      }
      const next = { ...row, username: normalized };
      await envRef.current.saveIdentity(next);
      setIdentityRow(next);
      if (keysRef.current) setKeys({ ...keysRef.current, username: normalized });
      formDispatch({ type: 'set-rename-error', error: '' });
    },
    [setIdentityRow, setKeys],
  );

  const logoutLocal = useCallback(async () => {
    const current = envRef.current;
    const token = current.tokens.get();
    try {
      current.clearAppBadge();
    } catch {
      // The badge is cosmetic; a platform without it must not stop the logout.
    }
    // A failing reset must not keep the rest of the logout from running.
    await registry.trigger().catch(() => {});
    bootDispatch({ type: 'session-reset' });
    current.forgetSessionCaches();
    current.tokens.clear();
    await current.clearPreviewCaches().catch(() => {});
    current.setAtRestKey(null);
    await current.forgetIdentitySecret().catch(() => {});
    setIdentityRow(null);
    setKeys(null);
    formDispatch({ type: 'logout' });
    setMyAvatarUrls(null);
    setClientVersionBlocked(null);
    await current.setActiveUserId(null);
    await current.removePushRegistrations(token).catch(() => {});
  }, [registry, setIdentityRow, setKeys]);

  // Session end by the server and the version block.
  useEffect(() => {
    const current = envRef.current;
    const offBlocked = current.requirements.onBlocked((block) => {
      setClientVersionBlocked(block);
      setMessage('');
      hideBoot();
    });
    const offUnauthorized = current.onSessionUnauthorized(() => {
      void registry.trigger().catch(() => {});
      bootDispatch({ type: 'session-reset' });
      formDispatch({ type: 'session-expired', message: AUTH_TEXT.sessionExpired, email: identityRowRef.current?.email ?? null });
      envRef.current.forgetSessionCaches();
    });
    return () => {
      offBlocked();
      offUnauthorized();
    };
  }, [hideBoot, registry, setMessage]);

  // Once the socket login is done, the overlay goes at the latest 6 s later.
  const authDone = boot.items.some((item) => item.key === 'auth' && item.state === 'done');
  useEffect(() => {
    if (!boot.visible || !authDone) return;
    const timer = setTimeout(forceEnterFromBoot, AUTO_ENTER_AFTER_AUTH_MS);
    return () => clearTimeout(timer);
  }, [authDone, boot.visible, forceEnterFromBoot]);

  const setAuthTab = useCallback((tab: AuthTab) => formDispatch({ type: 'set-tab', tab }), []);

  const openExternalUrl = useCallback((url: string) => envRef.current.openExternal(url), []);

  const value = useMemo<AuthContextValue>(
    () => ({
      sodiumReady,
      identityRow,
      keys,
      keysRef,
      identityRowRef,
      authTab: form.authTab,
      setAuthTab,
      loginPrefill: form.loginPrefill,
      registrationInviteToken: form.registrationInviteToken,
      signupInviteCheck: form.signupInviteCheck,
      signupInvitePrecheckError: form.signupInvitePrecheckError,
      emailVerificationPendingEmail: form.emailVerificationPendingEmail,
      bootError: form.bootError,
      setBootError: setMessage,
      renameUsernameError: form.renameUsernameError,
      myAvatarUrls,
      myAvatarUrl: myAvatarUrls ? (myAvatarUrls.original_url ?? myAvatarUrls.terminal_url) : null,
      setMyAvatarUrls,
      bootItems: boot.items,
      bootVisible: boot.visible,
      setBoot,
      hideBoot,
      bootDispatch,
      forceEnterFromBoot,
      submitRegister,
      submitLogin,
      submitOAuth,
      oauthBusyProvider,
      oauthProviders: env.oauth?.providers ?? [],
      handoffConfirmCode: handoffConfirmation.code,
      answerHandoffConfirmation: handoffConfirmation.answer,
      resendEmailVerification,
      requestPasswordReset,
      logoutLocal,
      logout: logoutLocal,
      handleRenameUsername,
      setIdentityRow,
      setKeys,
      registerSuccessTick: form.registerSuccessTick,
      clientVersionBlocked,
      registrationOpen,
      pwaBootUpdate,
      bootOverlayMode,
      bootDismissBlockedSw,
      openExternalUrl,
    }),
    [
      boot,
      bootDismissBlockedSw,
      bootOverlayMode,
      clientVersionBlocked,
      env.oauth,
      forceEnterFromBoot,
      form,
      handleRenameUsername,
      handoffConfirmation.answer,
      handoffConfirmation.code,
      hideBoot,
      identityRow,
      keys,
      logoutLocal,
      myAvatarUrls,
      oauthBusyProvider,
      openExternalUrl,
      pwaBootUpdate,
      registrationOpen,
      requestPasswordReset,
      resendEmailVerification,
      setBoot,
      setIdentityRow,
      setKeys,
      setAuthTab,
      setMessage,
      sodiumReady,
      submitLogin,
      submitOAuth,
      submitRegister,
    ],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
