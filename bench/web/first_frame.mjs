// Time from navigation to the game's first frame on screen (the page's
// performance mark "first-frame"), over several loads in headless chromium on
// this machine, with the sizes of the files it served.
//   node bench/web/first_frame.mjs [LOADS]     (after scripts/web --build)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import * as h from "../../tests/web/harness.mjs";

const loads = Number(process.argv[2] || 10);
const server = await h.serve();
const browser = await h.launch();
const times = [];
const served = new Map();
for (let i = 0; i < loads; ++i) {
  const context = await browser.newContext(h.phone);
  const page = await context.newPage();
  page.on("response", (r) => served.set(new URL(r.url()).pathname, r.status()));
  await page.goto(server.url);
  await page.waitForFunction(() => performance.getEntriesByName("first-frame").length > 0, null, { timeout: 60000 });
  times.push(await page.evaluate(() => performance.getEntriesByName("first-frame")[0].startTime));
  await context.close();
}
await browser.close();
await server.close();

times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`first frame after navigation, ${loads} loads: median ${median.toFixed(0)} ms, min ${times[0].toFixed(0)}, max ${times.at(-1).toFixed(0)}`);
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
