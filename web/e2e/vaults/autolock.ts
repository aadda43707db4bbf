// The vault auto-lock period written where the settings screen keeps it (the user's database),
// run inside the app's page; the app reads it when it starts, so reload afterwards. One JSON
// argument, the form both Playwright's and the desktop host's evaluate accept.
export async function set_vault_autolock({ database, minutes }: { database: string; minutes: number }): Promise<void> {
  const db = await new Promise<IDBDatabase>((done, fail) => {
    const request = indexedDB.open(database);
    request.onsuccess = () => done(request.result);
    request.onerror = () => fail(request.error);
  });
  await new Promise<void>((done, fail) => {
    const tx = db.transaction('meta', 'readwrite');
    tx.objectStore('meta').put({ minutes }, 'vault.autolock_minutes');
    tx.oncomplete = () => done();
    tx.onerror = () => fail(tx.error);
  });
  db.close();
}
