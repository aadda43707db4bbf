import { createContext, useContext } from 'react';

/** A context whose hook throws its own text when used outside the provider (a programming error). */
export function strict_context<T>(outsideError: string) {
  const Context = createContext<T | null>(null);
  function useValue(): T {
    const value = useContext(Context);
    if (value === null) throw new Error(outsideError);
    return value;
  }
  return [Context, useValue] as const;
}
