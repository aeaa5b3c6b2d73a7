// The wasm frame's CPU time (game, sound and the GL calls, not the GPU's own
// work) on the heaviest level, Level_030, with the accelerator held, in
// headless chromium. Optionally with the CPU slowed down as on a cheap phone.
//   node bench/web/frame_cpu.mjs [SECONDS] [--throttle N]   (after scripts/web --build)
// With --calls it counts the WebGL calls instead, per frame by name: each one is a
// crossing from wasm to the page's script, most of the throttled frame's cost. The
// counting slows the calls down, so that run's times are not the figure.
import * as h from "../../tests/web/harness.mjs";

const args = process.argv.slice(2);
const seconds = Number(args.find((a) => /^\d+$/.test(a)) || 20);
const t = args.indexOf("--throttle");
const throttle = t >= 0 ? Number(args[t + 1]) : 1;
const calls = args.includes("--calls");
const server = await h.serve();
const browser = await h.launch();
const context = await browser.newContext(h.phone);
const page = await context.newPage();
const cdp = await context.newCDPSession(page);
if (calls)
  await page.addInitScript(() => {
    const counts = (window.__glCalls = {});
    for (const proto of [WebGL2RenderingContext.prototype]) {
      for (const name of Object.getOwnPropertyNames(proto)) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        if (typeof d.value !== "function") continue;
        const f = d.value;
        proto[name] = function (...a) {
          counts[name] = (counts[name] || 0) + 1;
          return f.apply(this, a);
        };
      }
    }
  });
if (throttle > 1) await cdp.send("Emulation.setCPUThrottlingRate", { rate: throttle });
await page.goto(server.url + "?scene=Level_030");
await page.waitForFunction(() => window.pursuit && window.pursuit.ready() && window.pursuit.get("Controller.can_play") === true,
  null, { timeout: 60000, polling: 100 });
await page.keyboard.down("ArrowUp");
await page.evaluate(() => window.pursuit.frameTimes());  // from here on
if (calls) await page.evaluate(() => { for (const k in window.__glCalls) delete window.__glCalls[k]; });
const times = [];
const end = Date.now() + seconds * 1000;
while (Date.now() < end) {
  await page.waitForTimeout(1000);
  // Keep the chase going: the car's life back to full, as the native benchmark does.
  await page.evaluate(() => { try { window.pursuit.set("LifeBar_Player.life", 1); } catch (e) {} });
  times.push(...(await page.evaluate(() => window.pursuit.frameTimes())));
}
const counted = calls ? await page.evaluate(() => window.__glCalls) : null;
await browser.close();
await server.close();
times.sort((a, b) => a - b);
const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
console.log(`Level_030, ${times.length} frames over ${seconds} s, CPU throttled ${throttle}x: ` +
  `median ${at(0.5).toFixed(2)} ms, p90 ${at(0.9).toFixed(2)} ms, p99 ${at(0.99).toFixed(2)} ms, max ${times.at(-1).toFixed(2)} ms`);
if (counted) {
  const perFrame = Object.entries(counted).map(([k, n]) => [k, n / times.length]).sort((a, b) => b[1] - a[1]);
  const total = perFrame.reduce((s, [, n]) => s + n, 0);
  console.log(`WebGL calls per frame: ${total.toFixed(1)}`);
  for (const [k, n] of perFrame) console.log(`  ${k.padEnd(28)} ${n.toFixed(1)}`);
}
