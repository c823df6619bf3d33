// The fonts the page gives the core: the bundled set (fonts/manifest.json, copied from Debian's
// font packages when the site is built) and the fonts a person adds. The large Japanese font is
// fetched only when text that needs it is drawn, or at the start of a page in Japanese.

export interface BundledFont {
  file: string;
  // "always": fetched when the page starts; "japanese": only for text beyond ASCII or a style
  // that names the font.
  when: 'always' | 'japanese';
  // The family the font file holds, as a style names it.
  family: string;
}

// Whether drawing what the text describes (a change, a style, weekday names) needs the fonts
// fetched only on demand: characters beyond ASCII (Japanese weekday names), or a style naming
// one of those fonts' families.
export function needsOnDemandFonts(text: string, fonts: readonly BundledFont[]): boolean {
  if (/[^\x00-\x7f]/.test(text)) return true;
  // A JSON text escapes characters beyond ASCII as \uXXXX.
  if (/\\u(?!00[0-7])[0-9a-fA-F]{4}/.test(text)) return true;
  return fonts.some((f) => f.when !== 'always' && text.includes(f.family));
}
