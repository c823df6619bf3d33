import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { type Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { parseCatalog } from './src/catalog.ts';

const here = fileURLToPath(new URL('.', import.meta.url));
// The window's English words, read from the window's translation file when the page is built.
function captions(): Plugin {
  const file = `${here}../app/translations/quorvane_en.ts`;
  return {
    name: 'quorvane-captions',
    resolveId: (id) => (id === 'virtual:captions' ? '\0virtual:captions' : undefined),
    load(id) {
      if (id !== '\0virtual:captions') return undefined;
      this.addWatchFile(file);
      return `export default ${JSON.stringify(parseCatalog(readFileSync(file, 'utf8')))};`;
    },
  };
}

// The core and the fonts come from the build folder that scripts/web fills (QV_WEB_PUBLIC).
export default defineConfig({
  base: './',
  publicDir: process.env.QV_WEB_PUBLIC ?? `${here}../build-web/public`,
  build: { outDir: process.env.QV_WEB_SITE ?? `${here}../build-web/site`, emptyOutDir: true, target: 'es2022' },
  worker: { format: 'es' },
  plugins: [captions()],
  test: { include: ['tests/unit/**/*.test.ts'], environment: 'node' },
});
