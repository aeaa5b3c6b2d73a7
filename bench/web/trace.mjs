// The page's main-thread CPU from a Chromium trace: each task's thread time
// (`tdur`), which other load on a busy machine moves far less than wall time.
// A frame's task is the animation frame callback the game draws in.
//   const trace = await startTrace(cdp);  ...  const events = await trace.stop();
//   mainThreadCpu(events) -> { frames: [ms...], tasks: ms, seconds }

const categories = ["devtools.timeline", "disabled-by-default-devtools.timeline", "toplevel"];

export async function startTrace(cdp) {
  await cdp.send("Tracing.start", {
    transferMode: "ReturnAsStream",
    traceConfig: { includedCategories: categories, excludedCategories: ["*"] },
  });
  return {
    async stop() {
      const done = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
      await cdp.send("Tracing.end");
      const { stream } = await done;
      let text = "";
      for (;;) {
        const chunk = await cdp.send("IO.read", { handle: stream, size: 1 << 20 });
        text += chunk.base64Encoded ? Buffer.from(chunk.data, "base64").toString() : chunk.data;
        if (chunk.eof) break;
      }
      await cdp.send("IO.close", { handle: stream });
      const parsed = JSON.parse(text);
      return Array.isArray(parsed) ? parsed : parsed.traceEvents;
    },
  };
}

// The renderer's main thread: the CrRendererMain of the process the browser says holds
// the page's frame; without that record, the one that ran the most animation frames (a
// page has one; an extension or a spare renderer none). A page that rests may run none.
export function mainThreadCpu(events) {
  const names = new Map();
  for (const e of events) if (e.ph === "M" && e.name === "thread_name") names.set(`${e.pid}:${e.tid}`, e.args?.name);
  const pagePids = new Set();
  for (const e of events)
    if (e.name === "TracingStartedInBrowser")
      for (const f of e.args?.data?.frames ?? []) if (/^https?:/.test(f.url ?? "") && f.processId) pagePids.add(f.processId);
  const frames = new Map();
  for (const [key, name] of names)
    if (name === "CrRendererMain" && pagePids.has(Number(key.split(":")[0]))) frames.set(key, []);
  for (const e of events) {
    if (e.ph !== "X" || e.name !== "FireAnimationFrame") continue;
    const key = `${e.pid}:${e.tid}`;
    if (names.get(key) !== "CrRendererMain" || (pagePids.size && !frames.has(key))) continue;
    if (!frames.has(key)) frames.set(key, []);
    frames.get(key).push(e);
  }
  let main = null;
  for (const [key, list] of frames) if (!main || list.length > frames.get(main).length) main = key;
  const onMain = (e) => `${e.pid}:${e.tid}` === main;
  // Top-level tasks: RunTask slices of the main thread that no other RunTask holds.
  const tasks = events.filter((e) => e.ph === "X" && e.name === "RunTask" && onMain(e)).sort((a, b) => a.ts - b.ts);
  let taskCpu = 0, end = -Infinity, first = Infinity, last = -Infinity;
  for (const e of tasks) {
    if (e.ts < end) continue;
    end = e.ts + (e.dur || 0);
    taskCpu += e.tdur ?? 0;
    first = Math.min(first, e.ts);
    last = Math.max(last, end);
  }
  const frameCpu = (main ? frames.get(main) : []).map((e) => (e.tdur ?? e.dur ?? 0) / 1000);
  // With no tasks at all (a page that sleeps the whole while) the span is unknown.
  return { frames: frameCpu, tasks: taskCpu / 1000, seconds: last > first ? (last - first) / 1e6 : 0 };
}

export function quantiles(list) {
  const sorted = [...list].sort((a, b) => a - b);
  const at = (q) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : NaN);
  return { median: at(0.5), p90: at(0.9), p99: at(0.99), max: sorted.at(-1) ?? NaN };
}
