// The page's main-thread CPU on the heaviest level, Level_030, with the
// accelerator held, in headless chromium, optionally with the CPU slowed down as
// on a cheap phone. The figures come from a Chromium trace: each animation
// frame's task CPU (thread time, so other load on a busy machine moves it far
// less than wall time) and all the main thread's tasks per frame; the game's own
// wall-clock frame times are given beside them.
//   node bench/web/frame_cpu.mjs [SECONDS] [--throttle N]   (after scripts/web --build)
// With --start it gives the start screen's frames from the page's first request
// (no frame after the first should freeze it while the sounds are made).
// With --screens it measures the screens where nothing moves instead: the main
// menu, the pause panel and a score table, each as the main thread's CPU
// milliseconds per second while it shows.
// With --calls it counts the WebGL calls instead, per frame by name: each one is a
// crossing from wasm to the page's script, most of the throttled frame's cost. The
// counting slows the calls down, so that run's times are not the figure.
import * as h from "../../tests/web/harness.mjs";
import { mainThreadCpu, quantiles, startTrace } from "./trace.mjs";

const args = process.argv.slice(2);
const seconds = Number(args.find((a) => /^\d+$/.test(a)) || 20);
const t = args.indexOf("--throttle");
const throttle = t >= 0 ? Number(args[t + 1]) : 1;
const calls = args.includes("--calls");
const screens = args.includes("--screens");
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
const fmt = (x) => x.toFixed(2);
if (args.includes("--start")) {
  // The start screen from the page's first request: its frames' task CPU, the
  // first frame apart (it makes the renderer), while the sounds are made.
  const trace = await startTrace(cdp);
  await page.goto(server.url);
  await page.waitForTimeout(seconds * 1000);
  const cpu = mainThreadCpu(await trace.stop());
  const later = cpu.frames.slice(1);
  const q = quantiles(later);
  console.log(`start screen, ${cpu.frames.length} frames in ${seconds} s, CPU throttled ${throttle}x: first frame ` +
    `${fmt(cpu.frames[0] ?? NaN)} ms; the others median ${fmt(q.median)} ms, max ${fmt(q.max)} ms, ` +
    `${later.filter((ms) => ms > 50).length} over 50 ms`);
  await browser.close();
  await server.close();
  process.exit(0);
}
if (screens) {
  // Each screen as a player reaches it, then a few seconds for it to settle.
  const measure = async (name) => {
    await page.waitForTimeout(2000);
    const trace = await startTrace(cdp);
    await page.waitForTimeout(seconds * 1000);
    const cpu = mainThreadCpu(await trace.stop());
    console.log(`${name.padEnd(12)} ${fmt(cpu.tasks / seconds)} ms of main-thread CPU a second, ` +
      `${cpu.frames.length} animation frames in ${seconds} s, CPU throttled ${throttle}x`);
  };
  await page.goto(server.url);
  await page.waitForFunction(() => performance.getEntriesByName("first-frame").length > 0, null, { timeout: 60000 });
  await h.sceneIs(page, "MainMenu");
  await page.waitForTimeout(300);
  if ((await page.evaluate(() => window.pursuit.layout())).some((b) => b.path === "Canvas/Notice/Button_OK" && b.active))
    await h.tap(page, "Canvas/Notice/Button_OK");
  await measure("main menu");
  await page.goto(server.url + "?scene=Level_01");
  await page.waitForFunction(() => window.pursuit && window.pursuit.ready() && window.pursuit.get("Controller.can_play") === true,
    null, { timeout: 60000, polling: 100 });
  const pause = await page.evaluate(() => window.pursuit.layout().find((b) => /Pause_Button$/.test(b.path))?.path);
  await h.tap(page, pause);
  await page.waitForFunction(() => window.pursuit.get("Controller.paused") === true, null, { timeout: 10000 });
  await measure("pause");
  await page.goto(server.url + "?scene=Level_01");
  await page.waitForFunction(() => window.pursuit && window.pursuit.ready() && window.pursuit.get("Controller.can_play") === true,
    null, { timeout: 60000, polling: 100 });
  // The clock run down, as if the player had driven the whole mission: the lost table.
  await page.evaluate(() => { window.pursuit.set("Time_Controller.minutes", 0); window.pursuit.set("Time_Controller.seconds", 1); });
  await page.waitForFunction(() => window.pursuit.layout().some((b) => /Scoretable/.test(b.path) && b.active && b.reachable),
    null, { timeout: 30000, polling: 100 });
  await measure("score table");
  await browser.close();
  await server.close();
  process.exit(0);
}
await page.goto(server.url + "?scene=Level_030");
await page.waitForFunction(() => window.pursuit && window.pursuit.ready() && window.pursuit.get("Controller.can_play") === true,
  null, { timeout: 60000, polling: 100 });
await page.keyboard.down("ArrowUp");
await page.evaluate(() => window.pursuit.frameTimes());  // from here on
if (calls) await page.evaluate(() => { for (const k in window.__glCalls) delete window.__glCalls[k]; });
const trace = calls ? null : await startTrace(cdp);
const times = [];
const end = Date.now() + seconds * 1000;
while (Date.now() < end) {
  await page.waitForTimeout(1000);
  // Keep the chase going: the car's life back to full, as the native benchmark does.
  await page.evaluate(() => { try { window.pursuit.set("LifeBar_Player.life", 1); } catch (e) {} });
  times.push(...(await page.evaluate(() => window.pursuit.frameTimes())));
}
const counted = calls ? await page.evaluate(() => window.__glCalls) : null;
const cpu = trace ? mainThreadCpu(await trace.stop()) : null;
await browser.close();
await server.close();
const wall = quantiles(times);
console.log(`Level_030, ${times.length} frames over ${seconds} s, CPU throttled ${throttle}x`);
if (cpu) {
  const q = quantiles(cpu.frames);
  const over = cpu.frames.filter((ms) => ms > 1000 / 60).length;
  console.log(`  frame task CPU (trace): median ${fmt(q.median)} ms, p90 ${fmt(q.p90)} ms, p99 ${fmt(q.p99)} ms, ` +
    `max ${fmt(q.max)} ms; ${over} of ${cpu.frames.length} frames over 16.7 ms`);
  console.log(`  all main-thread tasks: ${fmt(cpu.tasks / Math.max(1, cpu.frames.length))} ms a frame`);
}
console.log(`  the game's own frame (wall clock): median ${fmt(wall.median)} ms, p90 ${fmt(wall.p90)} ms, ` +
  `p99 ${fmt(wall.p99)} ms, max ${fmt(wall.max)} ms`);
if (counted) {
  const perFrame = Object.entries(counted).map(([k, n]) => [k, n / times.length]).sort((a, b) => b[1] - a[1]);
  const total = perFrame.reduce((s, [, n]) => s + n, 0);
  console.log(`WebGL calls per frame: ${total.toFixed(1)}`);
  for (const [k, n] of perFrame) console.log(`  ${k.padEnd(28)} ${n.toFixed(1)}`);
}
