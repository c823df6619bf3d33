// The page: the window's four steps and its captions around the core, which runs in a worker.
import catalog from 'virtual:captions';
import { caption, languageOf } from './catalog';
import { CoreClient, CoreFailure } from './core';
import { debounce, dropWork, keepWork, keptWork } from './autosave';
import { downloadName, groupAt, screenTravel } from './names';
import type { Face, Snap } from './protocol';

const language = languageOf(navigator.languages?.length ? navigator.languages : [navigator.language]);
const t = (source: string, ...args: (string | number)[]) => caption(catalog, language, source, ...args);
document.documentElement.lang = language;

const kScreen = { width: 240, height: 320 };
// The part slots in the clock file's order, with the window's captions (app/Captions.cpp).
const kParts = ['背景画像', '時間表示・数字', '時間表示・：', '日付表示・数字', '日付表示・／', '日付表示・曜日'];
// The templates' names as the window's style dialog words them (app/StyleDialog.cpp).
const kTemplateNames: Record<string, string> = {
  classic: '定番', 'amber-shadow': '琥珀と影', ink: '墨', serif: '明朝風', japanese: '和文', mono: '等幅',
};
const kPictureTypes = '.png,.bmp,.jpg,.jpeg,.gif,.webp,.tif,.tiff,.heic,.heif,.avif,image/*';

const core = new CoreClient(new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' }));
let face: Face | undefined;
let faceName: string | undefined; // the project's or the photo's file name
let selectedPart = 0;
let selectedGroup: 'time' | 'date' = 'time';
let previewMode: 'sample' | 'now' = 'sample';
let restoring = false;

// ---- building blocks ----

function el<K extends keyof HTMLElementTagNameMap>(tag: K, props: Partial<HTMLElementTagNameMap[K]> & Record<string, unknown> = {},
  ...children: (Node | string)[]): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(props)) {
    if (k.startsWith('aria-') || k === 'role' || k === 'for') e.setAttribute(k, String(v));
    else (e as unknown as Record<string, unknown>)[k] = v;
  }
  e.append(...children);
  return e;
}

function button(text: string, onclick: () => void, props: Record<string, unknown> = {}): HTMLButtonElement {
  return el('button', { type: 'button', onclick, ...props }, text);
}

// A button that opens the browser's file chooser through its own file input.
function fileButton(text: string, accept: string, take: (file: File) => void, label?: string): HTMLElement {
  // The input is reached through its button (the browser's own control is not shown).
  const input = el('input', { type: 'file', accept, className: 'file', 'aria-label': label ?? text, tabIndex: -1 });
  input.addEventListener('change', () => {
    const file = input.files?.[0];
    input.value = '';
    if (file) take(file);
  });
  const b = button(text, () => input.click());
  b.tabIndex = 0;
  return el('span', { className: 'file-button' }, b, input);
}

function download(bytes: ArrayBuffer, name: string, type: string): void {
  const a = el('a', { href: URL.createObjectURL(new Blob([bytes], { type })), download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

const status = el('p', { className: 'status', role: 'status', 'aria-live': 'polite' });
const errorBox = el('dialog', { className: 'error', role: 'alertdialog', 'aria-label': 'Quorvane' });

function showError(text: string): void {
  errorBox.replaceChildren(el('p', {}, text), el('form', { method: 'dialog' }, el('button', {}, 'OK')));
  errorBox.showModal();
}

// Runs a call of the core; a failure is shown in the page's language, led by the context.
async function act<T>(work: () => Promise<T>, lead?: string): Promise<T | undefined> {
  document.body.setAttribute('aria-busy', 'true');
  try {
    return await work();
  } catch (error) {
    const text = error instanceof CoreFailure ? error.message : String(error);
    showError(lead ? `${lead}\n${text}` : text);
    return undefined;
  } finally {
    document.body.removeAttribute('aria-busy');
  }
}

// ---- the face ----

async function take(reply: { face?: Face }): Promise<void> {
  if (reply.face) face = reply.face;
  await redraw();
  showFace();
  if (!restoring) autosave();
}

async function change(c: Record<string, unknown>): Promise<void> {
  const reply = await act(() => core.call({ op: 'change', change: c }));
  if (reply) await take(reply);
}

async function openFile(file: File, lead?: string): Promise<void> {
  status.textContent = t('%1 を読み込んでいます…', file.name);
  const reply = await act(async () => core.call({ op: 'open', name: file.name, bytes: await file.arrayBuffer() }), lead);
  status.textContent = '';
  if (!reply) return;
  faceName = file.name;
  await take(reply);
}

async function newFaceFromPhoto(file: File): Promise<void> {
  await openFile(file, t('写真 %1 から文字盤を作れません。\n%2', file.name, '').trimEnd());
  if (face) select(tabs[2]);
}

const autosave = debounce(async () => {
  if (!face?.modified) return;
  try {
    const reply = await core.call({ op: 'exportProject', save: false });
    await keepWork({ name: faceName ?? t('無題'), savedAt: Date.now(), bytes: reply.bytes! });
  } catch {
    // storage refused: the work stays in the page
  }
}, 1000);

// ---- the preview on the handset ----

const canvas = el('canvas', { width: kScreen.width, height: kScreen.height, className: 'screen', tabIndex: 0,
  role: 'img', 'aria-label': t('プレビューに表示する日時') });
const context = canvas.getContext('2d')!;
let pixels: ImageData | undefined;
let guides: Snap['guides'] = [];

function nowFields(): number[] {
  const d = new Date();
  return [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes()];
}

async function redraw(): Promise<void> {
  const reply = await act(() => core.call({ op: 'preview', at: previewMode === 'now' ? nowFields() : null }));
  if (!reply?.bytes) return;
  pixels = new ImageData(new Uint8ClampedArray(reply.bytes), kScreen.width, kScreen.height);
  paint();
}

let frames = 0;
function paint(): void {
  if (pixels) context.putImageData(pixels, 0, 0);
  // Each frame drawn is counted, so that a test or a measurement knows when the preview is new.
  canvas.dataset.frame = String(++frames);
  context.save();
  context.strokeStyle = '#00e5ff';
  context.setLineDash([4, 3]);
  for (const g of guides) {
    context.beginPath();
    if (g.axis === 'x') {
      context.moveTo(g.position + 0.5, 0);
      context.lineTo(g.position + 0.5, kScreen.height);
    } else {
      context.moveTo(0, g.position + 0.5);
      context.lineTo(kScreen.width, g.position + 0.5);
    }
    context.stroke();
  }
  context.restore();
}

setInterval(() => {
  if (previewMode === 'now') void redraw();
}, 15000);

// Dragging a group: the travel from where the drag began, snapped by the core's rule.
let drag: { group: 'time' | 'date'; x: number; y: number; from: { x: number; y: number }; first: boolean } | undefined;
canvas.addEventListener('pointerdown', (e) => {
  if (!face) return;
  const box = canvas.getBoundingClientRect();
  const scale = box.width / kScreen.width;
  const at = groupAt(face.areas, (e.clientX - box.left) / scale, (e.clientY - box.top) / scale);
  const group = at ?? selectedGroup;
  selectGroup(group);
  drag = { group, x: e.clientX, y: e.clientY, from: { ...face[group] }, first: true };
  canvas.setPointerCapture(e.pointerId);
});
let moving = Promise.resolve();
canvas.addEventListener('pointermove', (e) => {
  if (!drag) return;
  const d = drag;
  const travel = screenTravel(e.clientX - d.x, e.clientY - d.y, canvas.getBoundingClientRect().width / kScreen.width);
  moving = moving.then(async () => {
    // The snap is asked of the group where it stands now, for the rest of the travel.
    const here = face![d.group];
    const rest = { dx: d.from.x + travel.dx - here.x, dy: d.from.y + travel.dy - here.y };
    const snap = (await core.call({ op: 'snap', group: d.group, dx: rest.dx, dy: rest.dy })).value as Snap;
    guides = snap.guides;
    if (snap.dx === 0 && snap.dy === 0) {
      paint();
      return;
    }
    const reply = await core.call({ op: 'change',
      change: { [d.group]: { x: here.x + snap.dx, y: here.y + snap.dy }, continues: !d.first } });
    d.first = false;
    face = reply.face;
    await redraw();
    showFace();
  }).catch(() => undefined);
});
const endDrag = () => {
  if (!drag) return;
  drag = undefined;
  void moving.then(async () => {
    guides = [];
    paint();
    showFace();
    autosave();
  });
};
canvas.addEventListener('pointerup', endDrag);
canvas.addEventListener('pointercancel', endDrag);
canvas.addEventListener('keydown', (e) => {
  const steps: Record<string, [number, number]> = { ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0] };
  const step = steps[e.key];
  if (!step || !face) return;
  e.preventDefault();
  const n = e.shiftKey ? 10 : 1;
  void move(selectedGroup, step[0] * n, step[1] * n);
});

// Moves one after the other, each from where the last left the group (keys pressed quickly
// are all taken).
let moves = Promise.resolve();
function move(group: 'time' | 'date', dx: number, dy: number): Promise<void> {
  moves = moves.then(async () => {
    if (face) await change({ [group]: { x: face[group].x + dx, y: face[group].y + dy } });
  });
  return moves;
}

// ---- the steps ----

const tabs: HTMLButtonElement[] = [];
const panels: HTMLElement[] = [];

function select(tab: HTMLButtonElement): void {
  for (const [i, other] of tabs.entries()) {
    const on = other === tab;
    other.setAttribute('aria-selected', String(on));
    other.tabIndex = on ? 0 : -1;
    panels[i].hidden = !on;
  }
}

function step(caption: string, ...content: (Node | string)[]): HTMLElement {
  const i = tabs.length;
  const tab = el('button', { type: 'button', role: 'tab', id: `tab${i}`, 'aria-controls': `panel${i}` }, caption);
  tab.addEventListener('click', () => select(tab));
  tab.addEventListener('keydown', (e) => {
    const to = e.key === 'ArrowRight' ? i + 1 : e.key === 'ArrowLeft' ? i - 1 : -1;
    if (to >= 0 && to < tabs.length) {
      select(tabs[to]);
      tabs[to].focus();
    }
  });
  tabs.push(tab);
  const panel = el('section', { role: 'tabpanel', id: `panel${i}`, 'aria-labelledby': `tab${i}` }, ...content);
  panels.push(panel);
  return panel;
}

const photoButton = fileButton(t('写真から作る…'), kPictureTypes, (f) => void newFaceFromPhoto(f));
photoButton.title = t('写真を背景にして、時刻と日付の入った新しい文字盤を作ります (Ctrl+N)');
const openButton = fileButton(t('開く…'), '.quorvane,.scl', (f) => void openFile(f));
const undoButton = button(t('元に戻す'), async () => take((await act(() => core.call({ op: 'undo' }))) ?? {}));
const redoButton = button(t('やり直す'), async () => take((await act(() => core.call({ op: 'redo' }))) ?? {}));
const saveButton = button(t('保存'), async () => {
  const reply = await act(() => core.call({ op: 'exportProject', save: true }));
  if (!reply?.bytes) return;
  download(reply.bytes, downloadName(faceName, '.quorvane', t('無題')), 'application/x-quorvane-project');
  await dropWork().catch(() => undefined);
  await take(reply);
});
saveButton.title = t('プロジェクトを保存します (Ctrl+S)');
const styleButton = button(t('文字の体裁…'), () => openStyle());
styleButton.title = t('時刻と日付の文字をまとめて、ひとつの体裁で作ります');

// Step 1: the clock's type and where a face starts.
const step1 = step(t('Step1 : 時計タイプ選択'),
  el('fieldset', {}, el('legend', {}, t('Step1 : 時計タイプ選択')),
    el('label', {}, el('input', { type: 'radio', name: 'type', checked: true }), t('デジタル時計')),
    el('label', {}, el('input', { type: 'radio', name: 'type', disabled: true }), t('アナログ時計'))),
  el('p', {}, photoButton, ' ', openButton));

// Step 2: the parts.
const partList = el('div', { role: 'radiogroup', 'aria-label': t('Step2 : パーツ設定'), className: 'parts' });
const partInfo = el('p', { className: 'part-info' });
const fitCover = el('input', { type: 'radio', name: 'fit', value: 'cover' });
const fitContain = el('input', { type: 'radio', name: 'fit', value: 'contain' });
let turn = 0;
const framing = el('fieldset', { className: 'framing' }, el('legend', {}, t('写真を動かす')),
  el('label', {}, fitCover, t('画面を覆う (はみ出す部分は切り取り)')),
  el('label', {}, fitContain, t('画面に収める (余白は黒)')),
  button(t('90° 回転'), () => reframe(((turn + 90) % 360)), { title: t('写真を右に 90° 回します') }));
for (const input of [fitCover, fitContain]) input.addEventListener('change', () => reframe(turn));
function reframe(nextTurn: number): void {
  void change({ framing: { fit: fitContain.checked ? 'contain' : 'cover', turn: nextTurn, crop: null } });
}
const step2 = step(t('Step2 : パーツ設定'),
  el('p', {}, t('下から項目を選択すると、登録された画像が表示されます')), partList, partInfo,
  fileButton(t('パーツの読み込み'), kPictureTypes, async (file) => {
    const slot = selectedPart;
    const reply = await act(async () => core.call({ op: 'loadPart', slot, name: file.name, bytes: await file.arrayBuffer() }));
    if (reply) await take(reply);
  }),
  ' ', styleButton, framing);

// Step 3: the layout on the handset.
function positionInputs(group: 'time' | 'date', label: string): HTMLElement {
  const x = el('input', { type: 'number', name: `${group}-x`, 'aria-label': `${label} X`, step: '1' });
  const y = el('input', { type: 'number', name: `${group}-y`, 'aria-label': `${label} Y`, step: '1' });
  const typed = () => void change({ [group]: { x: Number(x.value), y: Number(y.value) } });
  x.addEventListener('change', typed);
  y.addEventListener('change', typed);
  const radio = el('input', { type: 'radio', name: 'group', value: group, checked: group === 'time' });
  radio.addEventListener('change', () => selectGroup(group));
  return el('fieldset', { className: `group ${group}` }, el('legend', {}, el('label', {}, radio, label)),
    el('label', {}, 'X ', x), el('label', {}, 'Y ', y),
    el('span', { className: 'arrows' },
      button(t('↑'), () => void move(group, 0, -1), { 'aria-label': `${label} ↑` }),
      button(t('↓'), () => void move(group, 0, 1), { 'aria-label': `${label} ↓` }),
      button(t('←'), () => void move(group, -1, 0), { 'aria-label': `${label} ←` }),
      button(t('→'), () => void move(group, 1, 0), { 'aria-label': `${label} →` })),
    button(t('中央'), () => void change({ centre: group }), { title: t('背景の左右中央に置きます'), 'aria-label': `${label} ${t('中央')}` }));
}
const keyInput = el('input', { type: 'text', name: 'key', maxLength: 6, size: 7, 'aria-label': t('透過色 (RRGGBB)'),
  title: t('透過色を 16 進 6 桁 (RRGGBB) で入力し、Enter で決めます') });
keyInput.addEventListener('change', () => void change({ key: { colour: keyInput.value.trim().toUpperCase() } }));
const sample = el('input', { type: 'radio', name: 'preview', checked: true });
const now = el('input', { type: 'radio', name: 'preview' });
for (const [input, mode] of [[sample, 'sample'], [now, 'now']] as const)
  input.addEventListener('change', () => { previewMode = mode; void redraw(); });
const handset = el('figure', { className: 'handset' }, canvas);
const step3 = step(t('Step3 : 配置設定'),
  el('div', { className: 'layout' }, handset,
    el('div', { className: 'controls' },
      positionInputs('time', t('時間表示')), positionInputs('date', t('日付表示')),
      el('label', {}, t('透過色 (RRGGBB)'), ' ', keyInput),
      el('fieldset', {}, el('legend', {}, t('プレビューに表示する日時')),
        el('label', {}, sample, t('見本')), el('label', {}, now, t('現在時刻'))),
      button(t('文字の体裁…'), () => openStyle()))));

function selectGroup(group: 'time' | 'date'): void {
  selectedGroup = group;
  for (const r of document.querySelectorAll<HTMLInputElement>('input[name=group]')) r.checked = r.value === group;
}

// Step 4: the export.
const exported = el('p', { className: 'exported', role: 'status' });
const checks = el('ul', { className: 'checks' });
const exportButton = button(t('時計ファイルの書き出し'), async () => {
  const name = downloadName(faceName, '.scl', t('無題'));
  const reply = await act(() => core.call({ op: 'exportClock', name }));
  if (!reply?.bytes) return;
  download(reply.bytes, name, 'application/octet-stream');
  exported.textContent = t('書き出しました: %1 (%2 バイト)', name, reply.bytes.byteLength);
  await take(reply);
});
const step4 = step(t('Step4 : 書き出し'), checks, exportButton, exported,
  el('p', {}, t('書き出したsclファイルをminiSDカードの \\PRIVATE\\AU_INOUT'), el('br'),
    t('フォルダにコピーし、miniSDメニュー→PCフォルダから本体へ'), el('br'), t('コピーしてください。')));

// ---- the style panel ----

const styleDialog = el('dialog', { className: 'style', 'aria-labelledby': 'style-title' });
function openStyle(): void {
  if (!face) return;
  const style = face.style ?? face.startingStyle;
  const templates = el('div', { role: 'group', 'aria-label': t('ひな形（選んでから変えられます）'), className: 'templates' },
    ...face.templates.map((tp) => button(t(kTemplateNames[tp.id] ?? tp.id), () => void change({ template: tp.id }).then(openStyle),
      { style: `color:#${tp.style.fill};background:#${tp.style.outline === tp.style.fill ? '888' : tp.style.outline}` })));
  // The font: any face the core finds, the bundled ones and those the person added.
  const font = el('select', { 'aria-label': t('フォント') },
    ...[...new Set([style.font, ...face.fonts])].map((name) => el('option', { value: name, selected: name === style.font }, name)));
  font.addEventListener('change', () => void change({ style: { ...style, font: font.value } }).then(openStyle));
  const addFont = fileButton(t('選ぶ…'), '.ttf,.otf,.ttc,font/*', async (file) => {
    const reply = await act(async () => core.call({ op: 'addFont', name: file.name, bytes: await file.arrayBuffer() }));
    if (reply) {
      await take(reply);
      openStyle();
    }
  }, `${t('フォント')} ${t('選ぶ…')}`);
  const fill = el('input', { type: 'text', value: style.fill, maxLength: 6, size: 7, 'aria-label': t('文字の色'),
    title: t('文字の色を 16 進 6 桁 (RRGGBB) で入力し、Enter で決めます') });
  const outline = el('input', { type: 'number', min: '0', max: '8', value: String(style.outlineWidth), 'aria-label': t('縁取り') });
  const timeSize = el('input', { type: 'number', min: '1', max: '200', value: String(style.timeSize), 'aria-label': t('時刻の大きさ') });
  const dateSize = el('input', { type: 'number', min: '1', max: '200', value: String(style.dateSize), 'aria-label': t('日付の大きさ') });
  const apply = () => void change({ style: { ...style, fill: fill.value.trim().toUpperCase(), outlineWidth: Number(outline.value),
    timeSize: Number(timeSize.value), dateSize: Number(dateSize.value) } }).then(openStyle);
  for (const input of [fill, outline, timeSize, dateSize]) input.addEventListener('change', apply);
  styleDialog.replaceChildren(
    el('h2', { id: 'style-title' }, t('文字の体裁')),
    el('p', {}, t('ひな形（選んでから変えられます）')), templates,
    el('label', {}, t('フォント'), ' ', font, ' '), addFont,
    el('label', {}, t('文字の色'), ' ', fill), el('label', {}, t('縁取り'), ' ', outline),
    el('label', {}, t('時刻の大きさ'), ' ', timeSize), el('label', {}, t('日付の大きさ'), ' ', dateSize),
    contrastList(),
    el('form', { method: 'dialog' }, el('button', {}, t('戻る'))));
  if (!styleDialog.open) styleDialog.showModal();
}

// The contrast check: the figures of each line, and the check's sentence where the text is hard
// to read (as the window words it before an export).
function contrastList(): HTMLElement {
  const list = el('ul', { className: 'contrast', 'aria-label': t('書き出す前に確認してください:') });
  for (const group of ['time', 'date'] as const) {
    const l = face!.legibility[group];
    if (l.cells === 0) continue;
    const i = face!.warnings.findIndex((w) => w.kind === 'lowContrast' && w.group === group);
    list.append(i >= 0 ? el('li', { className: 'low' }, face!.warningTexts[i])
      : el('li', { className: 'ok' }, `${t(group === 'time' ? '時間表示' : '日付表示')}: ${l.median.toFixed(1)}:1`));
  }
  return list;
}

// ---- showing the face ----

function showFace(): void {
  if (!face) return;
  undoButton.disabled = !face.canUndo;
  redoButton.disabled = !face.canRedo;
  document.title = `${faceName ?? t('無題')}${face.modified ? ' *' : ''} - Quorvane`;
  partList.replaceChildren(...kParts.map((name, i) => {
    const p = face!.parts[i];
    const radio = el('input', { type: 'radio', name: 'part', checked: i === selectedPart });
    radio.addEventListener('change', () => { selectedPart = i; showFace(); });
    return el('label', { className: p.loaded ? 'loaded' : '' }, radio, t(name));
  }));
  const part = face.parts[selectedPart];
  partInfo.textContent = part.loaded ? `${part.name || t(kParts[selectedPart])}: ${t('%1 × %2 ピクセル', part.width, part.height)}` : '';
  const background = face.parts[0];
  framing.hidden = background.source !== 'picture' || background.fit === 'none';
  turn = background.framing?.turn ?? 0;
  fitContain.checked = background.fit === 'contain';
  fitCover.checked = background.fit !== 'contain';
  for (const group of ['time', 'date'] as const) {
    const [x, y] = [document.querySelector<HTMLInputElement>(`input[name=${group}-x]`)!, document.querySelector<HTMLInputElement>(`input[name=${group}-y]`)!];
    if (document.activeElement !== x) x.value = String(face[group].x);
    if (document.activeElement !== y) y.value = String(face[group].y);
  }
  if (document.activeElement !== keyInput) keyInput.value = face.key.colour;
  checks.replaceChildren(...face.warningTexts.map((w) => el('li', {}, w)));
  if (styleDialog.open) styleDialog.querySelector('.contrast')?.replaceWith(contrastList());
}

// ---- the page ----

const app = document.getElementById('app')!;
app.append(
  el('header', {}, el('h1', {}, 'Quorvane'),
    el('nav', { className: 'toolbar', 'aria-label': 'Quorvane' }, saveButton, undoButton, redoButton)),
  el('div', { role: 'tablist', 'aria-label': 'Quorvane' }, ...tabs), step1, step2, step3, step4, status, styleDialog, errorBox);
select(tabs[0]);

document.addEventListener('keydown', (e) => {
  if (!(e.ctrlKey || e.metaKey) || (e.target instanceof HTMLInputElement && e.target.type !== 'radio')) return;
  const key = e.key.toLowerCase();
  if (key === 'z' && !e.shiftKey) { e.preventDefault(); undoButton.click(); }
  else if (key === 'y' || (key === 'z' && e.shiftKey)) { e.preventDefault(); redoButton.click(); }
  else if (key === 's') { e.preventDefault(); saveButton.click(); }
});

// The same restore question as the window's, for work the page kept and nobody saved.
async function offerRestore(): Promise<void> {
  const work = await keptWork().catch(() => undefined);
  if (!work) return;
  const dialog = el('dialog', { role: 'alertdialog', 'aria-label': t('復元') },
    el('p', {}, t('「%1」の保存されていない作業 (%2) を復元しますか?', work.name, new Date(work.savedAt).toLocaleString(language))),
    el('form', { method: 'dialog' }, el('button', { value: 'restore' }, t('復元')), ' ',
      el('button', { value: 'later' }, t('後で')), ' ', el('button', { value: 'discard' }, t('破棄'))));
  app.append(dialog);
  dialog.showModal();
  await new Promise((resolve) => dialog.addEventListener('close', resolve, { once: true }));
  if (dialog.returnValue === 'restore') {
    restoring = true;
    const reply = await act(() => core.call({ op: 'restore', bytes: work.bytes }));
    if (reply) {
      // The work goes on under the name it had.
      faceName = work.name;
      await take(reply);
    }
    restoring = false;
  } else if (dialog.returnValue === 'discard') {
    await dropWork();
  }
  dialog.remove();
}

(async () => {
  const terms = { parts: kParts.map((p) => t(p)), time: t('時間表示'), date: t('日付表示'), styleDialog: t('文字の体裁') };
  const reply = await act(() => core.call({ op: 'start', japanese: language === 'ja', terms }));
  if (!reply) return;
  await take(reply);
  app.removeAttribute('aria-busy');
  await offerRestore();
})();

if ('serviceWorker' in navigator && import.meta.env.PROD) void navigator.serviceWorker.register('./sw.js');
