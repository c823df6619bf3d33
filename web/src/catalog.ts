// The window's words for the page: the Japanese captions of app/ are the keys, their English
// from the window's translation file (app/translations/quorvane_en.ts, a Qt Linguist file), so
// that the page says what the window says in both languages.

export type Catalog = Record<string, string>;

const entities: Record<string, string> = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

function unescape(text: string): string {
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);/g, (whole, name: string) => {
    if (name.startsWith('#x')) return String.fromCodePoint(parseInt(name.slice(2), 16));
    if (name.startsWith('#')) return String.fromCodePoint(parseInt(name.slice(1), 10));
    return entities[name] ?? whole;
  });
}

// The messages of the context "Captions": source text to translation (unfinished ones left out).
export function parseCatalog(xml: string, context = 'Captions'): Catalog {
  const catalog: Catalog = {};
  for (const block of xml.split('<context>').slice(1)) {
    const name = /<name>([\s\S]*?)<\/name>/.exec(block)?.[1];
    if (name !== context) continue;
    for (const m of block.matchAll(/<message[^>]*>([\s\S]*?)<\/message>/g)) {
      const source = /<source>([\s\S]*?)<\/source>/.exec(m[1])?.[1];
      const translation = /<translation(?: type="([a-z]+)")?>([\s\S]*?)<\/translation>/.exec(m[1]);
      if (source === undefined || !translation || translation[1] === 'unfinished' || translation[1] === 'vanished') continue;
      catalog[unescape(source)] = unescape(translation[2]);
    }
  }
  return catalog;
}

export type Language = 'ja' | 'en';

// The page's language from the browser's: Japanese when the first language it prefers is
// Japanese, English otherwise.
export function languageOf(preferred: readonly string[]): Language {
  return preferred.length > 0 && preferred[0].toLowerCase().startsWith('ja') ? 'ja' : 'en';
}

// The caption in the language, with %1, %2 ... replaced by the arguments (as Qt's arg()).
export function caption(catalog: Catalog, language: Language, source: string, ...args: (string | number)[]): string {
  const text = language === 'ja' ? source : (catalog[source] ?? source);
  return text.replace(/%(\d)/g, (whole, n: string) => {
    const value = args[Number(n) - 1];
    return value === undefined ? whole : String(value);
  });
}

