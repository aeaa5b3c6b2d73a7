// Time from navigation to the game's first frame on screen (the page's
// performance mark "first-frame"), over several loads in headless chromium on
// this machine, with the sizes of the files it served; then, on a few of those
// loads, the time from the tap on the first level to its first frame (the
// loading screen between them waits a second by design; the figure says
// what the game adds to that).
//   node bench/web/first_frame.mjs [LOADS]     (after scripts/web --build)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import * as h from "../../tests/web/harness.mjs";

const loads = Number(process.argv[2] || 10);
const server = await h.serve();
const browser = await h.launch();
// From the main menu to Level_01: the milliseconds from the level's tap until
// the level has drawn a frame.
async function levelReady(page) {
  await h.walkToLevels(page);
  await page.waitForTimeout(300);
  const tapped = await page.evaluate(() => performance.now());
  await h.tap(page, "Canvas/Levels_Mode_01/1/Button");
  // A frame drawn after the level opened: its scene is the level's, and a frame later it is on screen.
  await page.waitForFunction(() => window.pursuit.dump().scene === "Level_01", null, { timeout: 30000, polling: "raf" });
  return (await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done(performance.now()))))) - tapped;
}

const times = [];
const levels = [];
const served = new Map();
for (let i = 0; i < loads; ++i) {
  const context = await browser.newContext(h.phone);
  const page = await context.newPage();
  page.on("response", (r) => served.set(new URL(r.url()).pathname, r.status()));
  await page.goto(server.url);
  await page.waitForFunction(() => performance.getEntriesByName("first-frame").length > 0, null, { timeout: 60000 });
  times.push(await page.evaluate(() => performance.getEntriesByName("first-frame")[0].startTime));
  if (i < 3) levels.push(await levelReady(page));
  await context.close();
}
await browser.close();
await server.close();

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
times.sort((a, b) => a - b);
console.log(`first frame after navigation, ${loads} loads: median ${median(times).toFixed(0)} ms, min ${times[0].toFixed(0)}, max ${times.at(-1).toFixed(0)}`);
levels.sort((a, b) => a - b);
console.log(`Level_01 on screen after its tap, ${levels.length} loads: median ${median(levels).toFixed(0)} ms ` +
  `(min ${levels[0].toFixed(0)}, max ${levels.at(-1).toFixed(0)}), of which the loading screen's own wait is 1000 ms`);
let raw = 0, gz = 0;
for (const name of [...served.keys()].sort()) {
  const file = path.join(h.site, name === "/" ? "index.html" : name);
  if (!fs.existsSync(file)) continue;
  const bytes = fs.readFileSync(file);
  const zipped = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gz += zipped;
  console.log(`  ${name.padEnd(22)} ${String(bytes.length).padStart(9)} B  ${String(zipped).padStart(8)} B gzip`);
}
console.log(`  ${"all served".padEnd(22)} ${String(raw).padStart(9)} B  ${String(gz).padStart(8)} B gzip`);
