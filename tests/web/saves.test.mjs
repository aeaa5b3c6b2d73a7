// Saves in the browser that no second tab, full storage or hostile item can
// lose: a second tab of the game plays without saving and says so, storage
// that runs out during a save says so, and a save nested far too deep is set
// aside while the game starts.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import * as h from "./harness.mjs";

let server, browser;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("pursuit.settings") || "{}"));
const noticeText = (page) => page.evaluate(() => !document.getElementById("notice").hidden &&
  document.getElementById("notice-text").textContent);

const saveCount = (page) => page.evaluate(() =>
  window.pursuit.dump().events.filter((e) => e.service === "store" && e.call === "save").length);

// A first start tells the news; OK puts it away (and keeps that it was seen).
async function dismissNews(page) {
  await h.tap(page, "Canvas/Notice/Button_OK");
  await h.until(page, () => !window.pursuit.layout().some((b) => b.path === "Canvas/Notice/Button_OK"));
}

// Closing the settings saves the whole record, as every save does; done once
// the game has handed its record to the store (whether the store writes it is
// what the tests look at).
async function saveBySettings(page) {
  await h.sceneIs(page, "MainMenu");
  const before = await saveCount(page);
  await h.tap(page, "Canvas/Button_Config");
  await h.tap(page, "Button_Close");
  await h.until(page, (n) => window.pursuit.dump().events
    .filter((e) => e.service === "store" && e.call === "save").length > n, before);
}

test("a second tab plays without saving, says so, and never lowers the first tab's progress", async () => {
  const context = await browser.newContext(h.phone);
  const first = await h.open(context, server.url);
  await h.sceneIs(first, "MainMenu");
  await dismissNews(first);
  await first.evaluate(() => {
    window.pursuit.set("Controller.money", 50000);
    window.pursuit.set("Controller.level", 12);
  });
  await saveBySettings(first);
  assert.equal((await stored(first)).level, 12);

  const second = await h.open(context, server.url);
  await h.sceneIs(second, "MainMenu");
  await h.until(second, () => !document.getElementById("notice").hidden);
  assert.match(await noticeText(second), /another tab/);
  await second.click("#notice-ok");
  const s = await second.evaluate(() => window.pursuit.dump().statics);
  assert.equal(s["Controller.level"], 12, "it starts from what the first tab saved");
  await second.evaluate(() => {
    window.pursuit.set("Controller.money", 0);
    window.pursuit.set("Controller.level", 1);
  });
  await saveBySettings(second);
  assert.deepEqual([(await stored(second)).level, (await stored(second)).money], [12, 50000]);
  assert.equal(await noticeText(first), false, "the first tab has nothing to say");

  await first.evaluate(() => window.pursuit.set("Controller.money", 50100));
  await saveBySettings(first);
  assert.equal((await stored(first)).money, 50100, "the first tab still saves");
  assert.deepEqual([...first.problems, ...second.problems], []);
  await context.close();
});

test("storage that runs out during a save puts up the notice, in the player's language", async () => {
  for (const [locale, says] of [["en-GB", /storage is full/], ["pt-BR", /armazenamento do navegador está cheio/]]) {
    const context = await browser.newContext({ ...h.phone, locale });
    const page = await h.open(context, server.url);
    await h.sceneIs(page, "MainMenu");
    await dismissNews(page);
    assert.equal(await noticeText(page), false);
    // Fill what the origin may keep, leaving no room for a bigger record.
    await page.evaluate(() => {
      let size = 1 << 20, n = 0;
      while (size >= 16) {
        try { localStorage.setItem("filler." + n++, "x".repeat(size)); } catch (e) { size >>= 1; }
      }
    });
    await page.evaluate(() => {
      for (let i = 0; i < 40; i++) window.pursuit.set("Controller.player_" + String(i % 19 + 2).padStart(2, "0"), 1);
      window.pursuit.set("Controller.money", 1234567);
    });
    await saveBySettings(page);
    await h.until(page, () => !document.getElementById("notice").hidden);
    assert.match(await noticeText(page), says);
    assert.deepEqual(page.problems, []);
    await context.close();
  }
});

test("a save nested ten thousand deep is set aside and the game starts", async () => {
  const context = await browser.newContext(h.phone);
  const page = await h.open(context, server.url);
  const deep = "[".repeat(10000) + "]".repeat(10000);
  await page.evaluate((d) => localStorage.setItem("pursuit.settings", d), deep);
  await page.reload();
  await h.until(page, () => performance.getEntriesByName("first-frame").length > 0);
  await h.sceneIs(page, "MainMenu");
  const kept = await page.evaluate(() =>
    Object.keys(localStorage).filter((k) => k.startsWith("pursuit.settings.corrupt-")).map((k) => localStorage.getItem(k)));
  assert.deepEqual(kept, [deep]);
  assert.deepEqual(page.problems, []);
  await context.close();
});
