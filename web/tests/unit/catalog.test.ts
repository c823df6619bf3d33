import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { caption, languageOf, parseCatalog } from '../../src/catalog';

const ts = `<?xml version="1.0" encoding="utf-8"?>
<TS version="2.1" language="en">
<context><name>Other</name>
  <message><source>開く…</source><translation>Elsewhere</translation></message>
</context>
<context><name>Captions</name>
  <message><location filename="x.cpp" line="1"/><source>開く…</source><translation>Open…</translation></message>
  <message><source>&lt;%1&gt; &amp; &quot;%2&quot;</source><translation>&lt;%2&gt; and %1</translation></message>
  <message><source>未訳</source><translation type="unfinished"></translation></message>
</context>
</TS>`;

describe('the window words', () => {
  it('reads the captions of the Captions context, unescaped, leaving out the unfinished', () => {
    expect(parseCatalog(ts)).toEqual({ '開く…': 'Open…', '<%1> & "%2"': '<%2> and %1' });
  });

  it('fills the arguments in either language', () => {
    const c = parseCatalog(ts);
    expect(caption(c, 'en', '<%1> & "%2"', 'a', 7)).toBe('<7> and a');
    expect(caption(c, 'ja', '<%1> & "%2"', 'a', 7)).toBe('<a> & "7"');
    expect(caption(c, 'en', 'まだない')).toBe('まだない');
  });

  it('has the English of the captions the page shows, from the window translation file', () => {
    const c = parseCatalog(readFileSync(new URL('../../../app/translations/quorvane_en.ts', import.meta.url), 'utf8'));
    expect(c['写真から作る…']).toBe('New face from a photo…');
    expect(c['時計ファイルの書き出し']).toBe('Export clock file');
    expect(c['「%1」の保存されていない作業 (%2) を復元しますか?']).toBe('Restore the unsaved work on “%1” from %2?');
  });

  it.each([
    [['ja-JP', 'en'], 'ja'],
    [['ja'], 'ja'],
    [['en-GB', 'ja'], 'en'],
    [['de'], 'en'],
    [[], 'en'],
  ] as const)('takes %j as %s', (preferred, language) => {
    expect(languageOf(preferred)).toBe(language);
  });
});
