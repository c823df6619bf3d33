// Once loaded, the page works without the network: its service worker serves every file.
import { expect, test } from '@playwright/test';
import { downloadOf, faceFromPhoto, makePhoto, startPage, tempDir, words } from './helpers';

test('the page starts and makes a face offline once it has loaded', async ({ page, context }, info) => {
  const t = words(info);
  await startPage(page);
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
  });
  // The worker controls the page from its next load.
  await page.reload();
  await expect.poll(() => page.evaluate(() => navigator.serviceWorker.controller !== null)).toBe(true);
  await context.setOffline(true);
  await page.reload();
  await expect(page.locator('#app')).not.toHaveAttribute('aria-busy', 'true');
  await faceFromPhoto(page, info, makePhoto(tempDir()));
  await page.getByRole('tab', { name: t('Step4 : 書き出し') }).click();
  const file = await downloadOf(page, () => page.getByRole('button', { name: t('時計ファイルの書き出し') }).click());
  expect(file.bytes.subarray(0, 12).toString('latin1')).toBe('SANYO-DLDATA');
});
