// Editing as a person does: the style panel's templates and contrast check, undo and redo by
// keyboard, positions moved by keys, and the work kept in the browser's storage across a reload.
import { expect, test } from '@playwright/test';
import { downloadOf, faceFromPhoto, languageOf, makePhoto, startPage, tempDir, words } from './helpers';

test('a template changes the face, the keys undo and redo it, the contrast check speaks', async ({ page }, info) => {
  const t = words(info);
  await startPage(page);
  await faceFromPhoto(page, info, makePhoto(tempDir()));
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
  const exportButton = page.getByRole('button', { name: t('時計ファイルの書き出し') });
  const before = await downloadOf(page, () => exportButton.click());

  await page.getByRole('tab', { name: t('Step3 : 配置設定') }).click();
  await page.getByRole('button', { name: t('文字の体裁…') }).last().click();
  const dialog = page.getByRole('dialog', { name: t('文字の体裁') });
  await dialog.getByRole('button', { name: t('墨') }).click();
  await expect(dialog.getByRole('textbox', { name: t('文字の色') })).toHaveValue('000000');
  // Black text with a white outline: outlined text is not reported as hard to read.
  await expect(dialog.getByRole('list', { name: t('書き出す前に確認してください:') }).getByRole('listitem')).toHaveCount(2);
  await dialog.getByRole('textbox', { name: t('文字の色') }).fill('4A4A4A');
  await dialog.getByRole('spinbutton', { name: t('縁取り') }).fill('0');
  await dialog.getByRole('spinbutton', { name: t('縁取り') }).press('Enter');
  await dialog.getByRole('textbox', { name: t('文字の色') }).press('Enter');
  // Grey text without outline on the dark top of the photo: the check says so, naming the colour
  // and the ratio, in the page's language (the sentence is the window's, from words/).
  const low = dialog.getByRole('list', { name: t('書き出す前に確認してください:') }).getByRole('listitem').filter({ hasText: '4A4A4A' });
  await expect(low.first()).toBeVisible();
  await expect(low.first()).toContainText(t('時間表示'));
  await expect(low.first()).toContainText(languageOf(info) === 'ja' ? 'コントラスト' : 'contrast');
  await dialog.getByRole('button', { name: t('戻る') }).click();

  const changed = await downloadOf(page, async () => {
    await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
    await exportButton.click();
  });
  expect(changed.bytes.equals(before.bytes)).toBe(false);
  // Every step back by keys and one forward give the first face's bytes again, every step
  // forward the last's; each key waits for the preview it draws.
  const undo = page.getByRole('button', { name: t('元に戻す') });
  const redo = page.getByRole('button', { name: t('やり直す') });
  const frame = async () => Number((await page.locator('canvas.screen').getAttribute('data-frame')) ?? 0);
  const press = async (key: string) => {
    const drawn = await frame();
    await page.keyboard.press(key);
    await expect.poll(frame).toBeGreaterThan(drawn);
  };
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).focus();
  while (await undo.isEnabled()) await press('Control+z');
  // The face from the photo is a step too, as in the window: the first step forward brings it.
  await press('Control+y');
  const undone = await downloadOf(page, () => exportButton.click());
  expect(undone.bytes.equals(before.bytes)).toBe(true);
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).focus();
  while (await redo.isEnabled()) await press('Control+y');
  const redone = await downloadOf(page, () => exportButton.click());
  expect(redone.bytes.equals(changed.bytes)).toBe(true);
});

test('the arrow keys move the chosen group on the preview', async ({ page }, info) => {
  const t = words(info);
  await startPage(page);
  await faceFromPhoto(page, info, makePhoto(tempDir()));
  const x = page.getByRole('spinbutton', { name: `${t('日付表示')} X` });
  const y = page.getByRole('spinbutton', { name: `${t('日付表示')} Y` });
  const [x0, y0] = [Number(await x.inputValue()), Number(await y.inputValue())];
  await page.getByRole('radio', { name: t('日付表示') }).check();
  await page.getByRole('img', { name: t('プレビューに表示する日時') }).focus();
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Shift+ArrowDown');
  await expect(x).toHaveValue(String(x0 - 1));
  await expect(y).toHaveValue(String(y0 + 10));
});

test('unsaved work comes back after a reload, with the window restore question', async ({ page }, info) => {
  const t = words(info);
  await startPage(page);
  await faceFromPhoto(page, info, makePhoto(tempDir()));
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
  const exportButton = page.getByRole('button', { name: t('時計ファイルの書き出し') });
  await page.getByRole('tab', { name: t('Step3 : 配置設定') }).click();
  await page.getByRole('button', { name: `${t('時間表示')} ${t('中央')}` }).click();
  await page.getByRole('button', { name: `${t('時間表示')} ↓` }).click();
  // The autosave follows a second after the last change: the test waits for it in the storage.
  const kept = () => page.evaluate(() => new Promise<string>((resolve) => {
    const open = indexedDB.open('quorvane', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('autosave');
    open.onsuccess = () => {
      const get = open.result.transaction('autosave').objectStore('autosave').get('work');
      get.onsuccess = () => { resolve(get.result ? `${get.result.name} ${get.result.savedAt}` : ''); open.result.close(); };
    };
  }));
  const changedAt = Date.now();
  await expect.poll(async () => {
    const [name, at] = (await kept()).split(' ');
    return name === 'photo.jpg' && Number(at) >= changedAt;
  }, { timeout: 30_000 }).toBe(true);
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
  const before = await downloadOf(page, () => exportButton.click());
  await page.reload();
  const question = page.getByRole('alertdialog', { name: t('復元') });
  // The window's question: the work's name, then when it was kept.
  const asked = t('「%1」の保存されていない作業 (%2) を復元しますか?', 'photo.jpg', '\u0000').split('\u0000')[0];
  await expect(question).toContainText(asked);
  await question.getByRole('button', { name: t('復元') }).click();
  // Restored, the work goes on under its name, not saved anywhere but in the browser.
  await expect(page).toHaveTitle(/^photo\.jpg \*/);
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
  const after = await downloadOf(page, () => exportButton.click());
  expect(after.name).toBe('photo.scl');
  expect(after.bytes.equals(before.bytes)).toBe(true);
});

test('the first page is reached by keyboard, its controls named by the window captions', async ({ page }, info) => {
  const t = words(info);
  await startPage(page);
  // Tab goes through the toolbar, the first step's tab, the clock type and the first step's
  // buttons, in that order, each control found by its role and caption.
  const order = [
    page.getByRole('button', { name: t('保存'), exact: true }),
    page.getByRole('tab', { name: t('Step1 : 時計タイプ選択') }),
    page.getByRole('radio', { name: t('デジタル時計') }),
    // (each button's own file input, reached through it, comes after it)
    page.getByRole('button', { name: t('写真から作る…') }).first(),
    page.getByRole('button', { name: t('開く…') }).first(),
  ];
  for (const control of order) {
    let presses = 0;
    while (!(await control.evaluate((e) => e === document.activeElement)) && presses++ < 6) await page.keyboard.press('Tab');
    await expect(control).toBeFocused();
  }
});
