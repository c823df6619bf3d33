import { describe, expect, it } from 'vitest';
import { downloadName, groupAt, screenTravel, stem } from '../../src/names';
import { needsOnDemandFonts, type BundledFont } from '../../src/fonts';

describe('download names', () => {
  it.each([
    ['photo.jpg', '.scl', 'photo.scl'],
    ['C:\\pics\\夜.heic', '.scl', '夜.scl'],
    ['dir/face.quorvane', '.quorvane', 'face.quorvane'],
    ['.hidden', '.scl', '.hidden.scl'],
    ['archive.tar.gz', '.scl', 'archive.tar.scl'],
    [undefined, '.scl', 'Untitled.scl'],
  ])('%s with %s gives %s', (name, extension, expected) => {
    expect(downloadName(name, extension, 'Untitled')).toBe(expected);
  });

  it('takes the name without folder and last extension', () => {
    expect(stem('a/b/c.d.e')).toBe('c.d');
    expect(stem('plain')).toBe('plain');
  });
});

describe('dragging on the preview', () => {
  it.each([
    [10, -6, 1, 10, -6],
    [10, -6, 2, 5, -3],
    [7, 7, 2, 4, 4],
    [3, 3, 0, 3, 3],
  ])('a pointer travel of %i, %i at scale %f is %i, %i screen pixels', (x, y, scale, dx, dy) => {
    expect(screenTravel(x, y, scale)).toEqual({ dx, dy });
  });

  const areas = { time: [10, 10, 110, 60], date: [10, 50, 90, 80] };
  it.each([
    [20, 20, 'time'],
    [20, 55, 'date'],
    [109, 59, 'time'],
    [110, 20, null],
    [5, 5, null],
  ] as const)('the point %i, %i is on %s', (x, y, group) => {
    expect(groupAt(areas, x, y)).toBe(group);
  });
});

describe('fonts fetched on demand', () => {
  const fonts: BundledFont[] = [
    { file: 'DejaVuSans.ttf', when: 'always', family: 'DejaVu Sans' },
    { file: 'ipag.ttf', when: 'japanese', family: 'IPAGothic' },
  ];
  it.each([
    ['{"names":["SUN","MON"]}', false],
    ['{"names":["日","月"]}', true],
    [JSON.stringify({ names: ['日'] }).replace('日', '\\u65e5'), true],
    ['{"font":"IPAGothic"}', true],
    ['{"font":"DejaVu Sans:style=Bold","tab":"\\u0009"}', false],
  ])('%s needs them: %s', (text, needed) => {
    expect(needsOnDemandFonts(text, fonts)).toBe(needed);
  });
});
