// The shared scenario in WebKit (WebKitGTK's MiniBrowser, the engine of every
// iPhone browser), its pictures compared with Chromium's.
import { after, test } from "node:test";
import { engines } from "./engines.mjs";
import * as h from "./harness.mjs";
import { scenario } from "./scenario.mjs";

let server, engine;
after(async () => {
  await engine?.close();
  await server?.close();
});

test("WebKit plays the shared scenario", async (t) => {
  server = await h.serve();
  engine = await engines.WebKit();
  await scenario(t, engine, server, { reference: (viewport) => engines.Chromium({ viewport, phone: false }) });
});
