// The page's speed figures for scripts/web-bench (only when QV_WEB_BENCH names the photo): the
// first face from a photo, from choosing the file to its preview on the handset, and one step of
// a drag on the preview (snap, move, redraw), averaged over a drag of many steps. Written as JSON
// to QV_WEB_BENCH_OUT.
import { writeFileSync } from 'node:fs';
import { expect, test } from '@playwright/test';
import { startPage, words } from './helpers';

const photo = process.env.QV_WEB_BENCH;
const steps = 40;

test('speed', async ({ page }, info) => {
  test.skip(!photo || info.project.name !== 'en', 'QV_WEB_BENCH names no photo');
  const t = words(info);
  await startPage(page);
  const screen = page.locator('canvas.screen');
  const frame = async () => Number((await screen.getAttribute('data-frame')) ?? 0);
  const before = await frame();
  const start = Date.now();
  await page.getByLabel(t('写真から作る…')).setInputFiles(photo!);
  await expect.poll(frame, { intervals: [2] }).toBeGreaterThan(before);
  const firstFaceMs = Date.now() - start;

  const yField = page.getByRole('spinbutton', { name: `${t('時間表示')} Y` });
  const y0 = Number(await yField.inputValue());
  const box = (await screen.boundingBox())!;
  const x = box.x + 5;
  await page.mouse.move(x, box.y + y0 + 5);
  await page.mouse.down();
  // The moves are given to the page at once, as a quick hand gives them, so that the figure is
  // the page's own work per step and not the round trips of the test driver.
  const drag = Date.now();
  await page.evaluate(({ x, y, steps }) => {
    const canvas = document.querySelector('canvas.screen')!;
    for (let i = 1; i <= steps; ++i)
      canvas.dispatchEvent(new PointerEvent('pointermove', { clientX: x, clientY: y + i, bubbles: true, pointerId: 1 }));
  }, { x, y: box.y + y0 + 5, steps });
  await expect(yField).toHaveValue(String(y0 + steps), { timeout: 60_000 });
  const dragStepMs = (Date.now() - drag) / steps;
  await page.mouse.up();
  writeFileSync(process.env.QV_WEB_BENCH_OUT!, JSON.stringify({ firstFaceMs, dragStepMs }));
});
