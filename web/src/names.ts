// File names the page offers for its downloads, and the travel of a drag on the preview.

// The name without its folder and its last extension.
export function stem(name: string): string {
  const leaf = name.split(/[\\/]/).pop() ?? '';
  const dot = leaf.lastIndexOf('.');
  return dot > 0 ? leaf.slice(0, dot) : leaf;
}

// The download's name: the face's name with the extension (".scl", ".quorvane"), or the
// fallback (the window's "Untitled") for a face that has none yet.
export function downloadName(faceName: string | undefined, extension: string, fallback: string): string {
  const base = faceName ? stem(faceName) : '';
  return (base || fallback) + extension;
}

// The travel in screen (handset) pixels of a pointer that moved by the client pixels given on a
// preview shown `scale` times its size, rounded to whole pixels.
export function screenTravel(dxClient: number, dyClient: number, scale: number): { dx: number; dy: number } {
  const s = scale > 0 ? scale : 1;
  return { dx: Math.round(dxClient / s), dy: Math.round(dyClient / s) };
}

// The group whose area (left, top, right, bottom; right and bottom exclusive) holds the point,
// the one drawn last (the date) first; null when neither does.
export function groupAt(areas: { time: number[]; date: number[] }, x: number, y: number): 'time' | 'date' | null {
  for (const group of ['date', 'time'] as const) {
    const [l, t, r, b] = areas[group];
    if (x >= l && x < r && y >= t && y < b) return group;
  }
  return null;
}
