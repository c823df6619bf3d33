// The worker that runs the core (project/FaceApi.h as WebAssembly), so that the page never waits
// on a decode or an export. One face; every reply carries the face after the call.
import type { Face, Reply, Request } from './protocol';
import { needsOnDemandFonts, type BundledFont } from './fonts';

interface Core {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(pointer: number): void;
  _qv_face_new(japanese: number): number;
  _qv_face_result(face: number): number;
  _qv_face_result_size(face: number): number;
  _qv_face_describe(face: number): number;
  _qv_face_undo(face: number): number;
  _qv_face_redo(face: number): number;
  _qv_face_export_project(face: number, save: number): number;
  _qv_face_preview(face: number, y: number, mo: number, d: number, h: number, mi: number): number;
  _qv_face_failure_text(face: number, japanese: number): number;
  ccall(name: string, returns: string, types: string[], args: unknown[]): number;
  UTF8ToString(pointer: number): string;
}

let core: Core;
let face = 0;
let japanese = false;
let fonts: BundledFont[] = [];
const fontsAdded = new Set<string>();
let lastFace: Face | undefined;

const site = new URL('../', self.location.href);

class Failed extends Error {}

function check(ok: number): void {
  if (!ok) throw new Failed(core.UTF8ToString(core._qv_face_failure_text(face, japanese ? 1 : 0)));
}

function result(): Uint8Array<ArrayBuffer> {
  const at = core._qv_face_result(face);
  return core.HEAPU8.slice(at, at + core._qv_face_result_size(face));
}

// Runs a call that takes bytes: they are copied into the core's memory for the call only.
function withBytes(bytes: ArrayBuffer, call: (pointer: number, size: number) => number): void {
  const size = bytes.byteLength;
  const pointer = core._malloc(Math.max(size, 1));
  try {
    core.HEAPU8.set(new Uint8Array(bytes), pointer);
    check(call(pointer, size));
  } finally {
    core._free(pointer);
  }
}

// The page's names for what the checks concern (set by the start call).
let warningTerms = '{}';

function describe(): Face {
  check(core._qv_face_describe(face));
  lastFace = JSON.parse(new TextDecoder().decode(result())) as Face;
  const words = core.ccall('qv_face_warnings_text', 'number', ['number', 'number', 'string'], [face, japanese ? 1 : 0, warningTerms]);
  lastFace.warningTexts = JSON.parse(core.UTF8ToString(words)) as string[];
  return lastFace;
}

function addFont(name: string, bytes: ArrayBuffer): void {
  withBytes(bytes, (p, n) => core.ccall('qv_face_add_font', 'number', ['number', 'string', 'number', 'number'], [face, name, p, n]));
  fontsAdded.add(name);
}

async function fetchFonts(which: (f: BundledFont) => boolean): Promise<void> {
  for (const font of fonts.filter((f) => which(f) && !fontsAdded.has(f.file))) {
    const response = await fetch(new URL('fonts/' + font.file, site));
    if (!response.ok) throw new Failed(`fonts/${font.file}: ${response.status}`);
    addFont(font.file, await response.arrayBuffer());
  }
}

// The fonts fetched on demand, before a call that draws text which needs them.
async function fontsFor(text: string): Promise<void> {
  if (needsOnDemandFonts(text, fonts)) await fetchFonts((f) => f.when !== 'always');
}

function startingNames(): string {
  return JSON.stringify(lastFace?.style ?? lastFace?.startingStyle ?? '');
}

async function run(request: Request): Promise<Omit<Reply, 'id'>> {
  switch (request.op) {
    case 'start': {
      japanese = request.japanese;
      warningTerms = JSON.stringify(request.terms);
      const url = new URL('core/quorvane-core.js', site).href;
      const create = (await import(/* @vite-ignore */ url)).default as (options: object) => Promise<Core>;
      core = await create({ locateFile: (file: string) => new URL('core/' + file, site).href });
      face = core._qv_face_new(japanese ? 1 : 0);
      fonts = (await (await fetch(new URL('fonts/manifest.json', site))).json()) as BundledFont[];
      // A Japanese page draws Japanese weekday names from its first face: its font comes now,
      // so that the page works offline after its first visit.
      await fetchFonts((f) => f.when === 'always' || japanese);
      return { ok: true, face: describe() };
    }
    case 'open':
      describe();
      await fontsFor(startingNames());
      withBytes(request.bytes, (p, n) =>
        core.ccall('qv_face_open', 'number', ['number', 'string', 'number', 'number'], [face, request.name, p, n]));
      return { ok: true, face: describe() };
    case 'restore':
      withBytes(request.bytes, (p, n) => core.ccall('qv_face_restore', 'number', ['number', 'number', 'number'], [face, p, n]));
      return { ok: true, face: describe() };
    case 'loadPart':
      withBytes(request.bytes, (p, n) =>
        core.ccall('qv_face_load_part', 'number', ['number', 'number', 'string', 'number', 'number'],
          [face, request.slot, request.name, p, n]));
      return { ok: true, face: describe() };
    case 'change': {
      const text = JSON.stringify(request.change);
      const template = request.change.template;
      const style = lastFace?.templates.find((t) => t.id === template)?.style;
      await fontsFor(text + startingNames() + JSON.stringify(style ?? ''));
      check(core.ccall('qv_face_change', 'number', ['number', 'string'], [face, text]));
      return { ok: true, face: describe() };
    }
    case 'snap':
      check(core.ccall('qv_face_snap', 'number', ['number', 'string', 'number', 'number'],
        [face, request.group, request.dx, request.dy]));
      return { ok: true, value: JSON.parse(new TextDecoder().decode(result())) };
    case 'undo':
      check(core._qv_face_undo(face));
      return { ok: true, face: describe() };
    case 'redo':
      check(core._qv_face_redo(face));
      return { ok: true, face: describe() };
    case 'describe':
      return { ok: true, face: describe() };
    case 'preview': {
      const [y, mo, d, h, mi] = request.at ?? [0, 0, 0, 0, 0];
      check(core._qv_face_preview(face, y, mo, d, h, mi));
      return { ok: true, bytes: result().buffer };
    }
    case 'exportClock':
      check(core.ccall('qv_face_export_clock', 'number', ['number', 'string'], [face, request.name]));
      return { ok: true, bytes: result().buffer, face: describe() };
    case 'exportProject':
      check(core._qv_face_export_project(face, request.save ? 1 : 0));
      return { ok: true, bytes: result().buffer, face: describe() };
    case 'addFont':
      addFont(request.name, request.bytes);
      return { ok: true, face: describe() };
  }
}

// One call at a time, in the order they came.
let queue: Promise<void> = Promise.resolve();
self.onmessage = (event: MessageEvent<Request>) => {
  const request = event.data;
  queue = queue.then(async () => {
    let reply: Reply;
    try {
      reply = { id: request.id, ...(await run(request)) };
    } catch (error) {
      reply = { id: request.id, ok: false, error: error instanceof Error ? error.message : String(error) };
    }
    const transfer = reply.bytes ? [reply.bytes] : [];
    (self as unknown as Worker).postMessage(reply, transfer);
  });
};
