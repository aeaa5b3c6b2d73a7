// The shared scenario in Gecko (firefox-esr, the engine of Firefox on Android),
// its pictures compared with Chromium's.
import { after, test } from "node:test";
import { engines } from "./engines.mjs";
import * as h from "./harness.mjs";
import { scenario } from "./scenario.mjs";

let server, engine;
after(async () => {
  await engine?.close();
  await server?.close();
});

test("Gecko plays the shared scenario", async (t) => {
  server = await h.serve();
  engine = await engines.Gecko();
  await scenario(t, engine, server, { reference: (viewport) => engines.Chromium({ viewport, phone: false }) });
});
