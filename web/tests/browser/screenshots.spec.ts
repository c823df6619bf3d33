// Screenshots of the page as a person sees it (saved only when QV_SHOTS names a folder): the
// first page, a face from a photo, the style panel, the layout while dragging with the snap
// guide, the export, and the layout on a phone-sized screen.
import { join } from 'node:path';
import { expect, test } from '@playwright/test';
import { downloadOf, languageOf, makePhoto, startPage, tempDir, words } from './helpers';

const shots = process.env.QV_SHOTS;

test('screenshots', async ({ page }, info) => {
  test.skip(!shots, 'QV_SHOTS names no folder');
  const t = words(info);
  const shot = (name: string) => page.screenshot({ path: join(shots!, `${languageOf(info)}-${name}.png`) });
  await page.setViewportSize({ width: 1000, height: 760 });
  await startPage(page);
  await shot('1-first-page');
  await page.getByLabel(t('写真から作る…')).setInputFiles(makePhoto(tempDir()));
  await expect(page.getByRole('tab', { name: t('Step3 : 配置設定') })).toHaveAttribute('aria-selected', 'true');
  await shot('2-face-from-photo');
  await page.getByRole('button', { name: t('文字の体裁…') }).last().click();
  await page.getByRole('button', { name: t('琥珀と影') }).click();
  await expect(page.getByRole('dialog')).toBeVisible();
  await shot('3-style-panel');
  await page.getByRole('button', { name: t('戻る') }).click();
  // A drag of the time by a few pixels down: its centre stays on the screen's centre line.
  const screen = page.locator('canvas.screen');
  const box = (await screen.boundingBox())!;
  const time = await page.getByRole('spinbutton', { name: `${t('時間表示')} Y` }).inputValue();
  const y = box.y + Number(time) + 10;
  await page.mouse.move(box.x + 120, y);
  await page.mouse.down();
  for (let i = 1; i <= 6; ++i) await page.mouse.move(box.x + 121, y + i * 3);
  await expect(page.getByRole('spinbutton', { name: `${t('時間表示')} Y` })).not.toHaveValue(time);
  await page.waitForTimeout(300);
  await shot('4-layout-dragging');
  await page.mouse.up();
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
  await downloadOf(page, () => page.getByRole('button', { name: t('時計ファイルの書き出し') }).click());
  await shot('5-export');
  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole('tab', { name: t('Step3 : 配置設定') }).click();
  await shot('6-phone-390x844');
});
