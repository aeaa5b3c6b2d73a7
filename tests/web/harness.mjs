// What every browser test shares: the built site served on loopback, Debian's
// chromium (never a downloaded browser) and a phone held in landscape.
import { spawn } from "node:child_process";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
export const site = process.env.PURSUIT_WEB_SITE || path.join(root, "build/web");

// chromium on PATH, or wherever PURSUIT_CHROMIUM says.
export function browserPath() {
  if (process.env.PURSUIT_CHROMIUM) return process.env.PURSUIT_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on PATH (apt-get install chromium, or set PURSUIT_CHROMIUM)");
}

// Serves the site on a loopback port (a free one unless given); resolves to { url, close }.
export function serve(folder = site, port = 0) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(root, "scripts/serve.mjs"), folder, "--port", String(port)], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    child.stdout.on("data", (d) => {
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(d.toString());
      if (m) resolve({
        url: `http://127.0.0.1:${m[1]}/`,
        close: () => new Promise((done) => {
          if (child.exitCode !== null) return done();
          child.once("exit", () => done());
          child.kill();
        }),
      });
    });
    child.on("exit", (code) => reject(new Error(`the server stopped (${code})`)));
  });
}

export async function launch() {
  return chromium.launch({
    executablePath: browserPath(),
    args: [
      "--disable-gpu-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
      "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
      "--disable-quic", "--autoplay-policy=user-gesture-required",
    ],
  });
}

// A phone in landscape: 844x390 CSS pixels at 3 device pixels each, with touch.
export const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

// Opens the game and waits for its first frame.
export async function open(context, url) {
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error" && !/Failed to load resource/.test(m.text())) problems.push(m.text()); });
  page.on("response", (r) => { if (r.status() >= 400) problems.push(`${r.status()} ${r.url()}`); });
  page.problems = problems;
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName("first-frame").length > 0, null, { timeout: 30000 });
  return page;
}

// Runs frames until `predicate` (run in the page) holds.
export async function until(page, predicate, arg, timeout = 20000) {
  await page.waitForFunction(predicate, arg, { timeout, polling: 50 });
}

// The middle of the on-screen button with this label or object path (or the end of
// one), once it is shown and a tap reaches it.
export async function button(page, which) {
  const find = (w) => window.pursuit.layout().find((b) => b.active && b.reachable &&
    (b.label === w || b.path === w || b.path.endsWith("/" + w)));
  try {
    await until(page, find, which, 8000);
  } catch {
    throw new Error(`no reachable button '${which}' on ${await page.evaluate(() => window.pursuit.dump().scene)}`);
  }
  const found = await page.evaluate(find, which);
  return { x: found.x + found.width / 2, y: found.y + found.height / 2 };
}

export async function tap(page, which) {
  const at = await button(page, which);
  await page.touchscreen.tap(at.x, at.y);
}

export async function sceneIs(page, name) {
  await until(page, (n) => window.pursuit.dump().scene === n, name);
}

// From a fresh start to the first campaign's level list, by taps only.
export async function walkToLevels(page) {
  await sceneIs(page, "MainMenu");
  // The menu's buttons, or the update notice over them, once a tap reaches them.
  await until(page, () => window.pursuit.layout().some((b) => b.active && b.reachable &&
    (b.path === "Canvas/Notice/Button_OK" || b.path === "Canvas/Button_Play")));
  if ((await page.evaluate(() => window.pursuit.layout())).some((b) => b.path === "Canvas/Notice/Button_OK" && b.active))
    await tap(page, "Canvas/Notice/Button_OK");
  await tap(page, "Canvas/Button_Play");
  await sceneIs(page, "Shop");
  await tap(page, "Canvas/Button_Play");
  await sceneIs(page, "Levels");
}

// From a fresh start to Level_01's first moment of play, by taps only.
export async function walkToLevel1(page) {
  await walkToLevels(page);
  await tap(page, "Canvas/Levels_Mode_01/1/Button");
  await sceneIs(page, "Level_01");
  await until(page, () => window.pursuit.get("Controller.can_play") === true);
}
