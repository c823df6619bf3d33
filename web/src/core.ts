// The page's side of the worker: each call a promise of the worker's reply.
import type { Op, Reply } from './protocol';

export class CoreFailure extends Error {}

export class CoreClient {
  private next = 1;
  private waiting = new Map<number, (reply: Reply) => void>();

  constructor(private worker: Worker) {
    worker.onmessage = (event: MessageEvent<Reply>) => {
      const resolve = this.waiting.get(event.data.id);
      this.waiting.delete(event.data.id);
      resolve?.(event.data);
    };
  }

  call(op: Op): Promise<Reply> {
    const id = this.next++;
    const transfer: Transferable[] = [];
    if ('bytes' in op && op.bytes instanceof ArrayBuffer) transfer.push(op.bytes);
    return new Promise((resolve, reject) => {
      this.waiting.set(id, (reply) => (reply.ok ? resolve(reply) : reject(new CoreFailure(reply.error ?? ''))));
      this.worker.postMessage({ ...op, id }, transfer);
    });
  }
}
