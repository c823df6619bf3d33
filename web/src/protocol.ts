// The messages between the page and the worker that runs the core.

export type Op =
  | { op: 'start'; japanese: boolean; terms: { parts: string[]; time: string; date: string; styleDialog: string } }
  | { op: 'open'; name: string; bytes: ArrayBuffer }
  | { op: 'restore'; bytes: ArrayBuffer }
  | { op: 'loadPart'; slot: number; name: string; bytes: ArrayBuffer }
  | { op: 'change'; change: Record<string, unknown> }
  | { op: 'snap'; group: 'time' | 'date'; dx: number; dy: number }
  | { op: 'undo' }
  | { op: 'redo' }
  | { op: 'describe' }
  | { op: 'preview'; at: number[] | null }
  | { op: 'exportClock'; name: string }
  | { op: 'exportProject'; save: boolean }
  | { op: 'addFont'; name: string; bytes: ArrayBuffer };

export type Request = Op & { id: number };

export interface Reply {
  id: number;
  ok: boolean;
  // The worded failure, in the page's language.
  error?: string;
  // JSON replies (describe, snap) parsed; bytes (files, preview pixels) as an ArrayBuffer.
  value?: unknown;
  bytes?: ArrayBuffer;
  // The face after the call, for the calls that may change it.
  face?: Face;
}

export interface Part {
  slot: string;
  loaded: boolean;
  width: number;
  height: number;
  source: string;
  name: string;
  fit?: string;
  framing?: { turn: number; crop: unknown } | null;
}

export interface FaceStyle {
  font: string;
  timeSize: number;
  dateSize: number;
  fill: string;
  outline: string;
  outlineWidth: number;
  shadow: { dx: number; dy: number; colour: string } | null;
  matte: string | null;
  names: string[];
  weekdayGap: number;
}

export interface Legibility {
  cells: number;
  fill: string;
  outlined: boolean;
  shadowed: boolean;
  lowest: number;
  median: number;
  shareUnder: number;
}

export interface Face {
  key: { colour: string; chosen: boolean };
  time: { x: number; y: number };
  date: { x: number; y: number };
  style: FaceStyle | null;
  startingStyle: FaceStyle;
  parts: Part[];
  areas: { time: number[]; date: number[] };
  legibility: { time: Legibility; date: Legibility };
  legibleContrast: number;
  warnings: { kind: string; slot: string; group: string; contrast: number }[];
  // The checks before an export as sentences in the page's language (words/).
  warningTexts: string[];
  templates: { id: string; style: FaceStyle }[];
  fonts: string[];
  canUndo: boolean;
  canRedo: boolean;
  modified: boolean;
}

export interface Snap {
  dx: number;
  dy: number;
  guides: { axis: 'x' | 'y'; position: number }[];
}
