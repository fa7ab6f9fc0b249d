// Chromium alone: the browser's default text size, as a player's "large
// text" setting sets it, through the DevTools protocol.
export async function chromiumTextSize(page, pixels) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Page.setFontSizes', { fontSizes: { standard: pixels, fixed: Math.round(pixels * 13 / 16) } });
  await cdp.detach();
}
