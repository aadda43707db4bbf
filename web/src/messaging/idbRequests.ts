// Promises over bare IndexedDB requests, for the write paths that share one transaction among
// many callers (the idb wrapper's promises would do, but its requests cannot keep a transaction
// alive past an expected error such as a taken key).

export function request_result<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/**
 * Adds `value` under its key when the key is free ("added"), else reads what the key holds.
 * The taken key is an expected outcome: its error is handled so the transaction goes on.
 */
export function add_or_read<T>(store: IDBObjectStore, value: T, key: IDBValidKey): Promise<'added' | { stored: T | undefined }> {
  return new Promise((resolve, reject) => {
    const add = store.add(value);
    add.onsuccess = () => resolve('added');
    add.onerror = (event) => {
      if (add.error?.name !== 'ConstraintError') {
        reject(add.error);
        return;
      }
      event.preventDefault();
      event.stopPropagation();
      request_result(store.get(key) as IDBRequest<T | undefined>).then((stored) => resolve({ stored }), reject);
    };
  });
}

/** Every value of a store in key order, read in slices so a large store never sits in memory at once. */
export function scan_store<T>(store: IDBObjectStore, onSlice: (values: T[]) => void, slice = 2000): Promise<void> {
  return new Promise((resolve, reject) => {
    const next = (after: IDBValidKey | null) => {
      const range = after === null ? null : IDBKeyRange.lowerBound(after, true);
      const request = store.getAll(range, slice);
      request.onerror = () => reject(request.error);
      request.onsuccess = () => {
        const values = request.result as T[];
        onSlice(values);
        if (values.length < slice) resolve();
        else next(key_of(store, values[values.length - 1]));
      };
    };
    next(null);
  });
}

function key_of(store: IDBObjectStore, value: unknown): IDBValidKey {
  const path = store.keyPath;
  if (typeof path !== 'string') throw new Error(`scan_store needs a store keyed by one field, not ${String(path)}`);
  return (value as Record<string, IDBValidKey>)[path];
}
