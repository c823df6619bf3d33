// The autosave of the work in the browser's storage (IndexedDB): the project's bytes with the
// name it goes by and when it was kept, so that a page closed by accident can offer it back.

export interface SavedWork {
  name: string;
  savedAt: number; // milliseconds since 1970
  bytes: ArrayBuffer;
}

const database = 'quorvane';
const store = 'autosave';
const key = 'work';

function open(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(database, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(store);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function transact<T>(factory: IDBFactory, mode: IDBTransactionMode, act: (s: IDBObjectStore) => IDBRequest): Promise<T> {
  const db = await open(factory);
  try {
    return await new Promise<T>((resolve, reject) => {
      const request = act(db.transaction(store, mode).objectStore(store));
      request.onsuccess = () => resolve(request.result as T);
      request.onerror = () => reject(request.error);
    });
  } finally {
    db.close();
  }
}

export function keepWork(work: SavedWork, factory: IDBFactory = indexedDB): Promise<void> {
  return transact(factory, 'readwrite', (s) => s.put(work, key));
}

export async function keptWork(factory: IDBFactory = indexedDB): Promise<SavedWork | undefined> {
  const work = await transact<SavedWork | undefined>(factory, 'readonly', (s) => s.get(key));
  return work && work.bytes instanceof ArrayBuffer && typeof work.name === 'string' ? work : undefined;
}

export function dropWork(factory: IDBFactory = indexedDB): Promise<void> {
  return transact(factory, 'readwrite', (s) => s.delete(key));
}

// Calls `act` once the calls to the returned function have paused for `ms` milliseconds.
export function debounce(act: () => void, ms: number): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = undefined;
      act();
    }, ms);
  };
}
