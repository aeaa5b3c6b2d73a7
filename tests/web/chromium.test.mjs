// The shared scenario in Debian's chromium, held like a phone in landscape.
import { after, test } from "node:test";
import { engines } from "./engines.mjs";
import * as h from "./harness.mjs";
import { scenario } from "./scenario.mjs";

let server, engine;
after(async () => {
  await engine?.close();
  await server?.close();
});

test("Chromium plays the shared scenario", async (t) => {
  server = await h.serve();
  engine = await engines.Chromium();
  await scenario(t, engine, server);
});
