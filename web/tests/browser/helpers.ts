// What the browser tests share: the window's words in the page's language, the native command
// line to compare with, files made for the test, and the table of the comparisons.
import { execFileSync } from 'node:child_process';
import { appendFileSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, type Page, type TestInfo } from '@playwright/test';
import { caption, parseCatalog, type Language } from '../../src/catalog.ts';

export const repo = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
const catalog = parseCatalog(readFileSync(join(repo, 'app/translations/quorvane_en.ts'), 'utf8'));

export function languageOf(info: TestInfo): Language {
  return info.project.name === 'ja' ? 'ja' : 'en';
}

// The caption in the test's language.
export function words(info: TestInfo) {
  const language = languageOf(info);
  return (source: string, ...args: (string | number)[]) => caption(catalog, language, source, ...args);
}

export function tempDir(): string {
  return mkdtempSync(join(tmpdir(), 'qv-web-'));
}

// Runs the native quorvane-cli in the folder, in the language given.
export function native(dir: string, language: Language, ...args: string[]): void {
  const cli = process.env.QV_NATIVE_CLI ?? join(repo, 'build/bin/quorvane-cli');
  execFileSync(cli, args, {
    cwd: dir,
    env: { ...process.env, LANGUAGE: '', LC_ALL: language === 'ja' ? 'ja_JP.UTF-8' : 'C.UTF-8', LANG: '' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
}

// A photo made for the test: a JPEG of 800 x 600 with detail, by ImageMagick.
export function makePhoto(dir: string, name = 'photo.jpg'): string {
  const file = join(dir, name);
  execFileSync('convert', ['-size', '800x600', 'gradient:#203060-#f0c080', '-swirl', '120',
    '-fill', '#ffffff', '-draw', 'circle 200,150 260,210', '-quality', '90', file]);
  return file;
}

// The same photo as a HEIC file, by heif-enc (libheif and its HEVC encoder).
export function makeHeic(dir: string): string {
  const png = join(dir, 'source.png');
  execFileSync('convert', ['-size', '640x480', 'gradient:#203060-#f0c080', '-swirl', '150', '-fill', '#ffffff',
    '-draw', 'circle 200,150 260,210', png]);
  const file = join(dir, 'photo.heic');
  execFileSync('heif-enc', ['-q', '60', '-o', file, png], { stdio: 'ignore' });
  return file;
}

export async function startPage(page: Page): Promise<void> {
  await page.goto('./');
  await expect(page.locator('#app')).not.toHaveAttribute('aria-busy', 'true');
}

// A new face from the photo, through the page's own button: done when the page shows the layout.
export async function faceFromPhoto(page: Page, info: TestInfo, photo: string): Promise<void> {
  const t = words(info);
  await page.getByLabel(t('写真から作る…')).setInputFiles(photo);
  await expect(page.getByRole('tab', { name: t('Step3 : 配置設定') })).toHaveAttribute('aria-selected', 'true');
}

// Clicks the button and takes the download it starts: its name and bytes.
export async function downloadOf(page: Page, click: () => Promise<void>): Promise<{ name: string; bytes: Buffer }> {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  const path = await download.path();
  return { name: download.suggestedFilename(), bytes: readFileSync(path) };
}

// One row of the comparison table (QV_WEB_REPORT, a JSON line per row).
export function report(info: TestInfo, what: string, page: Buffer, nativeBytes: Buffer): void {
  const file = process.env.QV_WEB_REPORT;
  if (!file) return;
  let differing = 0;
  for (let i = 0; i < Math.max(page.length, nativeBytes.length); ++i) if (page[i] !== nativeBytes[i]) ++differing;
  appendFileSync(file, JSON.stringify({ what, language: languageOf(info), page: page.length, native: nativeBytes.length,
    identical: page.equals(nativeBytes), differing }) + '\n');
}
