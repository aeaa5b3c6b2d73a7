// The game in Debian's chromium, held like a phone in landscape: it draws, a
// fresh start is walked to the first level by touch, two thumbs drive at once,
// tilt steers in both landscape orientations, saves survive a reload, damaged
// or refused storage never stops play, a hidden or upright page pauses, and
// sound runs after the first tap.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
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

const statics = (page) => page.evaluate(() => window.pursuit.dump().statics);
const scene = (page) => page.evaluate(() => window.pursuit.dump().scene);
const objectX = (page, name) =>
  page.evaluate((n) => window.pursuit.dump().objects.find((o) => o.name === n).position[0], name);

const { button, tap, sceneIs, walkToLevel1 } = h;

// Fingers held on the screen through the DevTools protocol: several at once.
async function fingers(page) {
  const cdp = await page.context().newCDPSession(page);
  const points = new Map();
  const send = (type) =>
    cdp.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: [...points.entries()].map(([id, p]) => ({ x: p.x, y: p.y, id })),
    });
  return {
    async down(id, at) {
      points.set(id, at);
      await send("touchStart");
    },
    async move(id, at) {
      points.set(id, at);
      await send("touchMove");
    },
    // The protocol's touchEnd lifts every finger and may list none: one finger
    // of several is lifted by listing the others, which lifts the one left out.
    async up(id) {
      points.delete(id);
      if (points.size) await send("touchMove");
      else await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    },
  };
}

test("the page loads and draws a picture, not a blank canvas", async () => {
  const context = await browser.newContext(h.phone);
  const page = await h.open(context, server.url);
  await sceneIs(page, "MainMenu");
  await page.waitForTimeout(500);
  const png = (await page.screenshot()).toString("base64");
  // Decoded by the page itself: how many different colours the picture holds.
  const colours = await page.evaluate(async (data) => {
    const img = new Image();
    img.src = "data:image/png;base64," + data;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    for (let i = 0; i < px.length; i += 4 * 97) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    return seen.size;
  }, png);
  assert.ok(colours > 20, `only ${colours} colours on screen`);
  assert.deepEqual(page.problems, []);
  await context.close();
});

test("a still menu stops drawing, and a tap wakes it to show what it opened", async () => {
  const context = await browser.newContext(h.phone);
  // When the page last ran an animation frame.
  await context.addInitScript(() => {
    const ask = window.requestAnimationFrame.bind(window);
    window.lastFrameAt = performance.now();
    window.requestAnimationFrame = (f) => ask((t) => { window.lastFrameAt = performance.now(); f(t); });
  });
  const page = await h.open(context, server.url);
  await sceneIs(page, "MainMenu");
  await h.until(page, () => performance.now() - window.lastFrameAt > 1000, null, 45000);
  if ((await page.evaluate(() => window.pursuit.layout())).some((b) => b.path === "Canvas/Notice/Button_OK" && b.active)) {
    await tap(page, "Canvas/Notice/Button_OK");
    await h.until(page, () => !window.pursuit.layout().some((b) => b.path === "Canvas/Notice/Button_OK" && b.active));
    await h.until(page, () => performance.now() - window.lastFrameAt > 1000, null, 45000);
  }
  const still = await page.screenshot();
  await tap(page, "Canvas/Button_Config");
  await h.until(page, () => window.pursuit.layout().some((b) => b.path === "Config/Button_Close" && b.active && b.reachable));
  // The canvas shows the settings, not the menu it rested on.
  let shown = still;
  for (const end = Date.now() + 10000; shown.equals(still) && Date.now() < end;) shown = await page.screenshot();
  assert.ok(!shown.equals(still), "the settings opened but the canvas still shows the resting menu");
  assert.deepEqual(page.problems, []);
  await context.close();
});

test("a fresh start reaches Level_01 by touch, and two thumbs accelerate and steer at once", async () => {
  const context = await browser.newContext(h.phone);
  const page = await h.open(context, server.url);
  await walkToLevel1(page);
  const x0 = await objectX(page, "Target");
  const touch = await fingers(page);
  await touch.down(1, await button(page, "Controls/Buttons/Buttons_01/Accelerate"));
  await touch.down(2, await button(page, "Controls/Buttons/Buttons_01/Left"));
  await page.waitForTimeout(800);
  const held = await statics(page);
  assert.equal(held["Buttons.accelerate"], true);
  assert.equal(held["Buttons.left"], true);
  assert.ok(held["Player.speed"] > 1, `speed ${held["Player.speed"]}`);
  const x1 = await objectX(page, "Target");
  assert.notEqual(x1, x0, "the target did not move sideways");
  // The steering thumb slides off its button: it lets go, the other holds on.
  // Each change is waited for (a loaded machine's frames come late); what
  // must not change is looked at after a few frames more.
  const framesLater = async (n) => {
    const f0 = await page.evaluate(() => window.pursuit.dump().frame);
    await h.until(page, (f) => window.pursuit.dump().frame >= f, f0 + n);
  };
  await touch.move(2, { x: 422, y: 120 });
  await h.until(page, () => window.pursuit.dump().statics["Buttons.left"] === false);
  await framesLater(3);
  assert.equal((await statics(page))["Buttons.accelerate"], true);
  await touch.up(2);
  await framesLater(3);
  assert.equal((await statics(page))["Buttons.accelerate"], true, "lifting one finger let go of the other's button");
  await touch.up(1);
  await h.until(page, () => window.pursuit.dump().statics["Buttons.accelerate"] === false);
  const dir = fs.existsSync(path.join(h.root, "docs/screenshots")) && process.env.PURSUIT_WEB_SCREENSHOTS;
  if (dir) await page.screenshot({ path: path.join(h.root, "docs/screenshots/web_level.png") });
  await context.close();
});

test("tilt steers the same way as the buttons in both landscape orientations", async () => {
  for (const [type, angle] of [["landscapePrimary", 90], ["landscapeSecondary", 270]]) {
    const context = await browser.newContext(h.phone);
    const page = await h.open(context, server.url);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Emulation.setDeviceMetricsOverride", {
      width: 844, height: 390, deviceScaleFactor: 3, mobile: true, screenOrientation: { type, angle },
    });
    await walkToLevel1(page);
    // Which way does the left-hand button move the target? (It also takes the
    // target away from the kerb that tilting right would steer it to.)
    const before = await objectX(page, "Target");
    const touch = await fingers(page);
    await touch.down(1, await button(page, "Controls/Buttons/Buttons_01/Left"));
    await page.waitForTimeout(500);
    await touch.up(1);
    const rightward = -Math.sign((await objectX(page, "Target")) - before);
    assert.notEqual(rightward, 0);
    // Tilt steering, and the phone's right-hand side tipped down as the player
    // holds it. In the device's own (portrait) frame the screen's right is its
    // bottom at 90 degrees and its top at 270; the reading leans the other way.
    await page.evaluate(() => window.pursuit.set("Controller.control", 3));
    const lean = angle === 90 ? 4 : -4;
    const start = await objectX(page, "Target");
    await page.evaluate((y) => {
      window.__tilt = setInterval(() => window.dispatchEvent(new DeviceMotionEvent("devicemotion", {
        accelerationIncludingGravity: { x: 0, y, z: 8.9 }, interval: 16,
      })), 16);
    }, lean);
    await page.waitForTimeout(700);
    await page.evaluate(() => clearInterval(window.__tilt));
    const moved = (await objectX(page, "Target")) - start;
    assert.equal(Math.sign(moved), rightward, `${type}: tilting right moved the target by ${moved}`);
    await context.close();
  }
});

test("a reload keeps the money and the level reached", async () => {
  const context = await browser.newContext(h.phone);
  const page = await h.open(context, server.url);
  await sceneIs(page, "MainMenu");
  await page.evaluate(() => {
    window.pursuit.set("Controller.money", 4321);
    window.pursuit.set("Controller.level", 3);
  });
  // Closing the settings saves the whole record, as every save does.
  await tap(page, "Canvas/Notice/Button_OK");
  await tap(page, "Canvas/Button_Config");
  await tap(page, "Button_Close");
  await h.until(page, () => JSON.parse(localStorage.getItem("pursuit.settings") || "{}").money === 4321);
  const saved = await page.evaluate(() => localStorage.getItem("pursuit.settings"));
  await page.reload();
  await h.until(page, () => performance.getEntriesByName("first-frame").length > 0);
  await sceneIs(page, "MainMenu");
  const s = await statics(page);
  assert.ok(saved, "nothing was saved");
  assert.equal(JSON.parse(saved).money, 4321);
  assert.equal(s["Controller.money"], 4321);
  assert.equal(s["Controller.level"], 3);
  await context.close();
});

test("a damaged save is moved aside and the game starts afresh", async () => {
  const context = await browser.newContext(h.phone);
  const page = await h.open(context, server.url);
  await page.evaluate(() => localStorage.setItem("pursuit.settings", "{not json"));
  await page.reload();
  await h.until(page, () => performance.getEntriesByName("first-frame").length > 0);
  await sceneIs(page, "MainMenu");
  const kept = await page.evaluate(() =>
    Object.keys(localStorage).filter((k) => k.startsWith("pursuit.settings.corrupt-")).map((k) => localStorage.getItem(k)));
  assert.deepEqual(kept, ["{not json"]);
  assert.equal((await statics(page))["Controller.money"], 0);
  await context.close();
});

test("with storage refused the game still plays, and says so once", async () => {
  const context = await browser.newContext(h.phone);
  await context.addInitScript(() => {
    Object.defineProperty(window, "localStorage", {
      get() { throw new DOMException("storage is off", "SecurityError"); },
    });
  });
  const page = await h.open(context, server.url);
  assert.equal(await page.isVisible("#notice"), true);
  await page.click("#notice-ok");
  await walkToLevel1(page);
  const f0 = await page.evaluate(() => window.pursuit.dump().frame);
  await h.until(page, (f) => window.pursuit.dump().frame > f, f0);
  await context.close();
});

test("a hidden page and an upright phone pause the level, and it stays paused on return", async () => {
  const context = await browser.newContext(h.phone);
  const page = await h.open(context, server.url);
  await walkToLevel1(page);
  const setHidden = (hidden) =>
    page.evaluate((v) => {
      Object.defineProperty(document, "visibilityState", { value: v ? "hidden" : "visible", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
  await setHidden(true);
  await h.until(page, () => window.pursuit.get("Controller.paused") === true);
  await setHidden(false);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.pursuit.get("Controller.paused")), true);
  assert.equal(await page.evaluate(() => window.pursuit.audio()), "running");

  // Resume by the pause panel, then turn the phone upright.
  const resume = (await page.evaluate(() => window.pursuit.layout())).find((b) => b.active && b.reachable &&
    /Pause_Panel/.test(b.path) && /Play|Resume|Continue/i.test(b.path + b.label));
  assert.ok(resume, "no way to resume on the pause panel");
  await page.touchscreen.tap(resume.x + resume.width / 2, resume.y + resume.height / 2);
  await h.until(page, () => window.pursuit.get("Controller.paused") === false);
  await page.setViewportSize({ width: 390, height: 844 });
  await h.until(page, () => window.pursuit.get("Controller.paused") === true);
  assert.equal(await page.isVisible("#turn"), true);
  // Back in landscape the cover goes once the page has its resize (late on a
  // loaded machine); only then does "still paused" say anything.
  await page.setViewportSize({ width: 844, height: 390 });
  await h.until(page, () => document.getElementById("turn").hidden);
  assert.equal(await page.isVisible("#turn"), false);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.pursuit.get("Controller.paused")), true);
  await context.close();
});

test("sound runs after the first tap", async () => {
  const context = await browser.newContext(h.phone);
  const page = await h.open(context, server.url);
  await sceneIs(page, "MainMenu");
  await page.touchscreen.tap(20, 20);
  await h.until(page, () => window.pursuit.audio() === "running");
  await context.close();
});

test("the garage, for the pictures", { skip: !process.env.PURSUIT_WEB_SCREENSHOTS }, async () => {
  const context = await browser.newContext(h.phone);
  const page = await h.open(context, server.url);
  await sceneIs(page, "MainMenu");
  await tap(page, "Canvas/Notice/Button_OK");
  await tap(page, "Canvas/Button_Play");
  await sceneIs(page, "Shop");
  await page.waitForTimeout(1500);
  await page.screenshot({ path: path.join(h.root, "docs/screenshots/web_garage.png") });
  await context.close();
});

test("installed once, the game starts and plays offline, and a new build takes over on the next launch", async () => {
  const context = await browser.newContext(h.phone);
  let page = await h.open(context, server.url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });

  // The manifest is valid and its icons load.
  const manifest = await page.evaluate(() => fetch("manifest.webmanifest").then((r) => r.json()));
  assert.equal(manifest.display, "fullscreen");
  assert.equal(manifest.orientation, "landscape");
  assert.ok(manifest.name && manifest.short_name && manifest.start_url && manifest.theme_color && manifest.background_color);
  for (const [i, size] of [[0, 192], [1, 512]]) {
    assert.equal(manifest.icons[i].sizes, `${size}x${size}`);
    const got = await page.evaluate((src) => new Promise((ok, fail) => {
      const img = new Image();
      img.onload = () => ok([img.naturalWidth, img.naturalHeight]);
      img.onerror = () => fail(new Error("no icon " + src));
      img.src = src;
    }), manifest.icons[i].src);
    assert.deepEqual(got, [size, size]);
  }

  await context.setOffline(true);
  await page.reload();
  await h.until(page, () => performance.getEntriesByName("first-frame").length > 0);
  await walkToLevel1(page);
  const f0 = await page.evaluate(() => window.pursuit.dump().frame);
  await h.until(page, (f) => window.pursuit.dump().frame > f, f0);
  await context.setOffline(false);

  // A new build on the same address: the page's script changes, so its name and the version do.
  const next = fs.mkdtempSync(path.join(h.root, "build/web-next-"));
  for (const f of fs.readdirSync(h.site)) fs.copyFileSync(path.join(h.site, f), path.join(next, f));
  const index = fs.readFileSync(path.join(next, "index.html"), "utf8");
  const old = /src="(pursuit-page\.[0-9a-f]{12}\.js)"/.exec(index)[1];
  const renamed = old.replace(/\.[0-9a-f]{12}\./, ".0123456789ab.");
  fs.writeFileSync(path.join(next, renamed), fs.readFileSync(path.join(next, old), "utf8") + "\nwindow.pursuitBuild = 2;\n");
  fs.writeFileSync(path.join(next, "index.html"), index.replace(old, renamed));
  const worker = fs.readFileSync(path.join(next, "sw.js"), "utf8");
  fs.writeFileSync(path.join(next, "sw.js"),
    worker.replace(/PURSUIT_VERSION = "[0-9a-f]+"/, 'PURSUIT_VERSION = "next"').replace(old, renamed));
  const port = new URL(server.url).port;
  await server.close();
  server = await h.serve(next, port);
  try {
    await page.reload();  // finds the new worker, which waits for the old version's pages to close
    await h.until(page, () => performance.getEntriesByName("first-frame").length > 0);
    assert.equal(await page.evaluate(() => window.pursuitBuild), undefined, "two versions mixed in one launch");
    // The new version's worker first fetches every file of its version; on a loaded
    // machine that takes a while. It then waits for the old version's page to close.
    let waiting = false;
    for (let i = 0; i < 240 && !waiting; ++i) {
      waiting = await page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration())?.waiting);
      if (!waiting) await page.waitForTimeout(250);
    }
    assert.ok(waiting, "the new build's worker never finished installing");
    await page.close();
    let build;
    for (let attempt = 0; attempt < 20 && build !== 2; ++attempt) {
      page = await h.open(context, server.url);
      build = await page.evaluate(() => window.pursuitBuild);
      if (build !== 2) {
        await page.close();
        await new Promise((done) => setTimeout(done, 250));
      }
    }
    assert.equal(build, 2, "the new build did not take over on the next launch");
  } finally {
    await server.close();
    server = await h.serve();
    fs.rmSync(next, { recursive: true, force: true });
    await context.close();
  }
});

test("the page's own texts and the game pick the same language, English only for English", async () => {
  for (const [locale, english] of [["en-US", true], ["en-GB", true], ["pt-BR", false], ["fr-FR", false], ["de", false], ["ja-JP", false]]) {
    // Held upright, so the page's own "turn your phone" cover is what the player sees.
    const context = await browser.newContext({ ...h.phone, viewport: { width: 390, height: 844 }, locale });
    const page = await h.open(context, server.url);
    await h.until(page, () => window.pursuit.ready());
    const pageSays = (await page.innerText("#turn")).trim();
    const game = await page.evaluate(() => window.pursuit.get("Controller.language"));
    assert.match(pageSays, english ? /Turn your phone/ : /Vire o telefone/, `${locale}: the page says '${pageSays}'`);
    assert.equal(game, english ? 0 : 1, `${locale}: the game's language`);
    await context.close();
  }
});
