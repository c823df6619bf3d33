// The page's files against the native command line's, byte for byte: the page used as a person
// uses it, by its roles and captions, the files chosen through its own file inputs.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, test } from '@playwright/test';
import { downloadOf, languageOf, makeHeic, makePhoto, native, repo, report, startPage, tempDir, words } from './helpers';

const partFiles = ['background', 'time-digits', 'time-colon', 'date-digits', 'date-slash', 'weekday'];
const partCaptions = ['背景画像', '時間表示・数字', '時間表示・：', '日付表示・数字', '日付表示・／', '日付表示・曜日'];

test('the night sample built from its parts gives the clock file the command line gives', async ({ page }, info) => {
  const t = words(info);
  await startPage(page);
  await page.getByRole('tab', { name: t('Step2 : パーツ設定') }).click();
  for (const [i, part] of partFiles.entries()) {
    await page.getByRole('radio', { name: t(partCaptions[i]), exact: true }).check();
    await page.getByLabel(t('パーツの読み込み')).setInputFiles(join(repo, 'samples/night', `${part}.bmp`));
    await expect(page.getByText(`${part}.bmp:`)).toBeVisible();
  }
  await page.getByRole('tab', { name: t('Step3 : 配置設定') }).click();
  await page.getByRole('textbox', { name: t('透過色 (RRGGBB)') }).fill('FF00FF');
  await page.getByRole('textbox', { name: t('透過色 (RRGGBB)') }).press('Enter');
  for (const [label, x, y] of [[t('時間表示'), 70, 100], [t('日付表示'), 70, 150]] as const) {
    await page.getByRole('spinbutton', { name: `${label} X` }).fill(String(x));
    await page.getByRole('spinbutton', { name: `${label} X` }).press('Tab');
    await page.getByRole('spinbutton', { name: `${label} Y` }).fill(String(y));
    await page.getByRole('spinbutton', { name: `${label} Y` }).press('Tab');
  }
  await expect(page.getByRole('spinbutton', { name: `${t('日付表示')} Y` })).toHaveValue('150');
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
  const file = await downloadOf(page, () => page.getByRole('button', { name: t('時計ファイルの書き出し') }).click());
  expect(file.name).toBe(`${t('無題')}.scl`);
  await expect(page.getByText(t('書き出しました: %1 (%2 バイト)', file.name, file.bytes.length))).toBeVisible();

  const dir = tempDir();
  native(dir, languageOf(info), 'build', file.name, '--parts', join(repo, 'samples/night'), '--transparent', 'FF00FF',
    '--time', '70,100', '--date', '70,150');
  const expected = readFileSync(join(dir, file.name));
  report(info, 'night sample parts', file.bytes, expected);
  expect(file.bytes.equals(expected)).toBe(true);
});

for (const [kind, make] of [['JPEG', makePhoto], ['HEIC', makeHeic]] as const) {
test(`a face from a ${kind} photo gives the clock file the command line gives`, async ({ page }, info) => {
  test.skip(kind === 'HEIC' && languageOf(info) === 'ja', 'the weekday names are compared with the JPEG');
  const t = words(info);
  const dir = tempDir();
  const photo = make(dir);
  await startPage(page);
  await page.getByLabel(t('写真から作る…')).setInputFiles(photo);
  await expect(page.getByRole('tab', { name: t('Step3 : 配置設定') })).toHaveAttribute('aria-selected', 'true');
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
  const file = await downloadOf(page, () => page.getByRole('button', { name: t('時計ファイルの書き出し') }).click());
  expect(file.name).toBe('photo.scl');
  // The command line's weekday names follow its language, as the page's follow the browser's.
  // The inner name is the file's: the native file is written under the page's name.
  native(dir, languageOf(info), 'build', file.name, '--background', photo, '--fit-background', 'cover',
    '--time', 'auto', '--date', 'auto');
  const expected = readFileSync(join(dir, file.name));
  report(info, languageOf(info) === 'ja' ? `${kind} photo, Japanese weekday names` : `${kind} photo`, file.bytes, expected);
  expect(file.bytes.equals(expected)).toBe(true);
});
}

test('a project opened and exported gives the clock file and the project the command line gives', async ({ page }, info) => {
  const t = words(info);
  const dir = tempDir();
  const photo = makePhoto(dir);
  native(dir, languageOf(info), 'build', 'face.quorvane', '--background', photo, '--fit-background', 'cover',
    '--time', 'auto', '--date', 'auto', '--text-colour', 'FFD760');
  native(dir, languageOf(info), 'build', 'face.scl', '--from', 'face.quorvane');
  await startPage(page);
  await page.getByLabel(t('開く…')).setInputFiles(join(dir, 'face.quorvane'));
  await expect(page).toHaveTitle(/face\.quorvane/);
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
  const clock = await downloadOf(page, () => page.getByRole('button', { name: t('時計ファイルの書き出し') }).click());
  expect(clock.name).toBe('face.scl');
  const expectedClock = readFileSync(join(dir, 'face.scl'));
  report(info, 'project opened, clock file exported', clock.bytes, expectedClock);
  expect(clock.bytes.equals(expectedClock)).toBe(true);
  const saved = await downloadOf(page, () => page.getByRole('button', { name: t('保存'), exact: true }).click());
  expect(saved.name).toBe('face.quorvane');
  const expectedProject = readFileSync(join(dir, 'face.quorvane'));
  report(info, 'project opened and saved', saved.bytes, expectedProject);
  expect(saved.bytes.equals(expectedProject)).toBe(true);
  writeFileSync(join(dir, 'done'), '');
});

test('a font the person adds draws the text as the installed font does on the desktop', async ({ page }, info) => {
  const t = words(info);
  const dir = tempDir();
  const photo = makePhoto(dir);
  const font = '/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf';
  await startPage(page);
  await page.getByLabel(t('写真から作る…')).setInputFiles(photo);
  await expect(page.getByRole('tab', { name: t('Step3 : 配置設定') })).toHaveAttribute('aria-selected', 'true');
  await page.getByRole('button', { name: t('文字の体裁…') }).last().click();
  const dialog = page.getByRole('dialog', { name: t('文字の体裁') });
  await dialog.getByLabel(`${t('フォント')} ${t('選ぶ…')}`).setInputFiles(font);
  await dialog.getByRole('combobox', { name: t('フォント') }).selectOption('DejaVu Sans:style=Condensed Bold');
  await expect(dialog.getByRole('combobox', { name: t('フォント') })).toHaveValue('DejaVu Sans:style=Condensed Bold');
  await dialog.getByRole('button', { name: t('戻る') }).click();
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
  const file = await downloadOf(page, () => page.getByRole('button', { name: t('時計ファイルの書き出し') }).click());
  // The same steps on the command line: the face from the photo, then its text in the font.
  native(dir, languageOf(info), 'build', 'face.quorvane', '--background', photo, '--fit-background', 'cover',
    '--time', 'auto', '--date', 'auto');
  native(dir, languageOf(info), 'build', file.name, '--from', 'face.quorvane', '--text-font', 'DejaVu Sans:style=Condensed Bold');
  const expected = readFileSync(join(dir, file.name));
  report(info, 'a font added by the person', file.bytes, expected);
  expect(file.bytes.equals(expected)).toBe(true);
});

test('a photo turned on the parts page gives the clock file the command line turns', async ({ page }, info) => {
  const t = words(info);
  const dir = tempDir();
  const photo = makePhoto(dir);
  await startPage(page);
  await page.getByLabel(t('写真から作る…')).setInputFiles(photo);
  await expect(page.getByRole('tab', { name: t('Step3 : 配置設定') })).toHaveAttribute('aria-selected', 'true');
  await page.getByRole('tab', { name: t('Step2 : パーツ設定') }).click();
  const frame = page.getByRole('group', { name: t('写真を動かす') });
  await frame.getByRole('radio', { name: t('画面に収める (余白は黒)') }).check();
  await frame.getByRole('button', { name: t('90° 回転') }).click();
  await expect(frame.getByRole('radio', { name: t('画面に収める (余白は黒)') })).toBeChecked();
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
  const file = await downloadOf(page, () => page.getByRole('button', { name: t('時計ファイルの書き出し') }).click());
  native(dir, languageOf(info), 'build', 'face.quorvane', '--background', photo, '--fit-background', 'cover',
    '--time', 'auto', '--date', 'auto');
  native(dir, languageOf(info), 'build', file.name, '--from', 'face.quorvane', '--fit-background', 'contain', '--turn', '90');
  const expected = readFileSync(join(dir, file.name));
  report(info, 'photo turned and fitted inside', file.bytes, expected);
  expect(file.bytes.equals(expected)).toBe(true);
});
