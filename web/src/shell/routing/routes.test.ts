import { describe, expect, it } from 'vitest';
import { redirect_for, screen_for_path } from './routes';

describe('screen by path', () => {
  it.each([
    ['/', 'app'],
    ['/index.html', 'app'],
    ['/loading/update', 'update'],
    ['/loading/update/', 'update'],
    ['/loading/update/android', 'update'],
    ['/loading', 'loading'],
    ['/loading/', 'loading'],
    ['/loading/x', 'loading'],
    ['/loadingx', 'app'],
    ['/loading-update', 'app'],
    ['/generator', 'generator'],
    ['/generator/avatar', 'generator'],
    ['/admin', 'admin'],
    ['/admin/users', 'admin'],
    ['/administrator', 'app'],
    ['/reset-password', 'reset-password'],
    ['/reset-password/abc', 'reset-password'],
    ['/Admin', 'app'],
    ['/p/token', 'app'],
  ])('%s shows %s', (path, screen) => {
    expect(screen_for_path(path)).toBe(screen);
  });
});

describe('foreign-host redirect', () => {
  const origin = 'https://zev.example/';
  it.each([
    ['foreign.example', '/', 'https://zev.example/loading/update'],
    ['foreign.example', '/chat', 'https://zev.example/loading/update'],
    ['foreign.example', '/loading/update', null],
    ['foreign.example', '/loading/update/x', null],
    ['foreign.example', '/admin/users', null],
    ['foreign.example', '/reset-password', null],
    ['foreign.example', '/loading', 'https://zev.example/loading/update'],
    ['foreign.example', '/adminx', 'https://zev.example/loading/update'],
    ['localhost', '/', null],
    ['127.0.0.1', '/', null],
    ['desktop.localhost', '/', null],
  ])('a browser on %s at %s goes to %s', (hostname, path, expected) => {
    expect(redirect_for({ hostname, path, isNative: false }, origin)).toBe(expected);
  });

  it('never sends the mobile host away', () => {
    expect(redirect_for({ hostname: 'localhost.foreign', path: '/', isNative: true }, origin)).toBeNull();
  });
});
