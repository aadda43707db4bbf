// Small maps of text kept in local storage (the last topic of each workspace, the local
// notification modes). Whatever the storage holds is read defensively: anything but a plain
// object is an empty map, values that are not accepted count as absent, and failures to read or
// write never reach the caller.

export type StoredMap = Record<string, string>;

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** A map without a prototype, so that keys such as "__proto__" are plain keys. */
export function empty_map(): StoredMap {
  return Object.create(null) as StoredMap;
}

export function read_stored_map(key: string, accepts: (value: unknown) => value is string): StoredMap {
  const map = empty_map();
  let parsed: unknown;
  try {
    const text = storage()?.getItem(key);
    if (!text) return map;
    parsed = JSON.parse(text);
  } catch {
    return map;
  }
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) return map;
  for (const [name, value] of Object.entries(parsed as Record<string, unknown>)) {
    if (accepts(value)) map[name] = value;
  }
  return map;
}

/** True when the map was written. */
export function write_stored_map(key: string, map: StoredMap): boolean {
  try {
    const store = storage();
    if (!store) return false;
    store.setItem(key, JSON.stringify(map));
    return true;
  } catch {
    return false;
  }
}
