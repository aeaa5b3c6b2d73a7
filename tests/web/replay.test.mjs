// A run played by touch in Debian's chromium, downloaded as a replay from the
// page and played again by the native simulator, ends in the same state to the
// byte as the page's game at the moment the replay was taken.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import * as h from "./harness.mjs";

const sim = process.env.PURSUIT_SIM || path.join(h.root, "build/release/app/pursuit-sim");

let server, browser;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const { button, tap, sceneIs } = h;

test("a run played by touch replays in the native simulator to the same dump", async () => {
  const context = await browser.newContext({ ...h.phone, acceptDownloads: true });
  const page = await h.open(context, server.url);
  await h.walkToLevel1(page);

  // Two thumbs through the DevTools protocol: accelerate held, steering held and
  // then slid off its button, fire tapped.
  const cdp = await context.newCDPSession(page);
  const points = new Map();
  const touches = (type) =>
    cdp.send("Input.dispatchTouchEvent", { type, touchPoints: [...points].map(([id, p]) => ({ id, x: p.x, y: p.y })) });
  points.set(1, await button(page, "Controls/Buttons/Buttons_01/Accelerate"));
  await touches("touchStart");
  points.set(2, await button(page, "Controls/Buttons/Buttons_01/Left"));
  await touches("touchStart");
  await page.waitForTimeout(700);
  points.set(2, { x: 422, y: 120 });
  await touches("touchMove");
  // The protocol lifts one finger of several by listing only the others.
  points.delete(2);
  await touches("touchMove");
  await tap(page, "Controls/Buttons/Buttons_01/Shoot");
  await page.waitForTimeout(1500);
  points.clear();
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await page.waitForTimeout(300);

  // The state and the replay at one moment, between two frames; the replay as downloaded.
  const [download, taken] = await Promise.all([
    page.waitForEvent("download"),
    page.evaluate(() => ({ dump: window.pursuit.dump(true), replay: window.pursuit.replay() })),
  ]);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pursuit-replay-"));
  try {
    const file = path.join(dir, "run.replay");
    await download.saveAs(file);
    assert.equal(fs.readFileSync(file, "utf8"), taken.replay, "the download holds the replay");
    assert.match(taken.replay, /^pursuit-replay 1\n/);
    assert.match(taken.replay, /\nplatform "web"\n/);
    assert.match(taken.replay, /\nfinger down 1 /, "the thumbs on the buttons are in it");
    assert.equal(JSON.parse(taken.dump).scene, "Level_01");

    execFileSync(sim, ["--replay", file, "--dump", path.join(dir, "dump.json"), "--quiet"], { stdio: ["ignore", "inherit", "inherit"] });
    const replayed = fs.readFileSync(path.join(dir, "dump.json"), "utf8");
    if (replayed !== taken.dump + "\n") {
      const a = replayed.split("\n"), b = (taken.dump + "\n").split("\n");
      const i = a.findIndex((line, k) => line !== b[k]);
      assert.fail(`the replayed dump differs from the page's at line ${i + 1}:\n  replayed: ${a[i]}\n  page:     ${b[i]}`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  assert.deepEqual(page.problems, []);
  await context.close();
});
