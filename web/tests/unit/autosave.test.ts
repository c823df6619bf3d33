import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it, vi } from 'vitest';
import { debounce, dropWork, keepWork, keptWork } from '../../src/autosave';

describe('the autosave', () => {
  it('keeps the work whole, gives it back, and drops it', async () => {
    const factory = new IDBFactory();
    expect(await keptWork(factory)).toBeUndefined();
    const bytes = new Uint8Array([0x50, 0x4b, 3, 4, 0xff]).buffer;
    await keepWork({ name: '夜.quorvane', savedAt: 1, bytes }, factory);
    await keepWork({ name: '夜.quorvane', savedAt: 2, bytes }, factory);
    const work = await keptWork(factory);
    expect(work?.name).toBe('夜.quorvane');
    expect(work?.savedAt).toBe(2);
    expect([...new Uint8Array(work!.bytes)]).toEqual([0x50, 0x4b, 3, 4, 0xff]);
    await dropWork(factory);
    expect(await keptWork(factory)).toBeUndefined();
  });

  it('saves once the changes pause', () => {
    vi.useFakeTimers();
    const act = vi.fn();
    const later = debounce(act, 1000);
    later();
    vi.advanceTimersByTime(900);
    later();
    vi.advanceTimersByTime(900);
    expect(act).not.toHaveBeenCalled();
    vi.advanceTimersByTime(100);
    expect(act).toHaveBeenCalledTimes(1);
    vi.useRealTimers();
  });
});
