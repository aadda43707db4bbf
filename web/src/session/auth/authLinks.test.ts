import { describe, expect, it } from 'vitest';
import {
  address_without_invite,
  address_without_verify_token,
  auth_tab_from_query,
  invite_token_from,
  verify_email_token_from,
} from './authLinks';

const at = (path: string) => new URL(path, 'http://127.0.0.1:8787');

describe('invite links', () => {
  it.each([
    ['/signup/abc%2Bdef', 'abc+def', '/'],
    ['/signup/tok/extra?x=1#h', 'tok', '/?x=1#h'],
    ['/signup', '', '/'],
    ['/?invite=%20tok%20&x=1', 'tok', '/?x=1'],
    ['/chat?invite=tok#frag', 'tok', '/chat#frag'],
    ['/signupfoo', '', '/signupfoo'],
  ])('%s gives the token %j and then the address %s', (path, token, after) => {
    expect(invite_token_from(at(path))).toBe(token);
    expect(address_without_invite(at(path))).toBe(after);
  });
});

describe('e-mail verification links', () => {
  it.each([
    ['/?token=t1', 't1', '/'],
    ['?token=t1&keep=1', 't1', '/?keep=1'],
    ['/verify-email/t2', 't2', '/'],
    ['/verify-email?token=t3', 't3', '/'],
    ['/chat?verify_email_token=t4&keep=1', 't4', '/chat?keep=1'],
    ['/chat?token=not-ours', '', '/chat'],
  ])('%s gives %j and then %s', (path, token, after) => {
    expect(verify_email_token_from(at(path))).toBe(token);
    expect(address_without_verify_token(at(path))).toBe(after);
  });
});

describe('auth_tab_from_query', () => {
  it.each([
    ['/?auth=%20Register%20&x=1#f', 'register', '/?x=1#f'],
    ['/?auth=signup', 'register', '/'],
    ['/?auth=SIGNIN', 'login', '/'],
    ['/?auth=login', 'login', '/'],
  ])('%s selects %s', (path, tab, address) => {
    expect(auth_tab_from_query(at(path))).toEqual({ tab, address });
  });

  it('leaves other values and absent parameters alone', () => {
    expect(auth_tab_from_query(at('/?auth=admin'))).toBeNull();
    expect(auth_tab_from_query(at('/'))).toBeNull();
  });
});
