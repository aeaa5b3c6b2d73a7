// A browser that gives no WebGL 2 (headless Firefox gives no WebGL at all):
// the page must not stay a plain cover, but tell the player why the game
// cannot start and what to try, in the player's language.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { engines } from "./engines.mjs";
import * as h from "./harness.mjs";

let server;
before(async () => { server = await h.serve(); });
after(async () => { await server?.close(); });

test("without WebGL 2 the cover says why and what to try, in the player's language", async () => {
  for (const [language, says, tries] of [
    ["en-GB", /cannot draw the game: it gives no WebGL 2/, /^Try .*hardware acceleration.*another up-to-date browser/],
    // Every device language but English gets the game's Portuguese.
    ["fr-FR", /não consegue desenhar o jogo: ele não oferece WebGL 2/, /^Tente .*aceleração de hardware.*outro navegador/],
  ]) {
    const e = await engines.Gecko({ headless: true, language });
    try {
      assert.equal(await e.eval(() => navigator.language), language);
      await e.page.goto(server.url);
      await e.until(() => document.getElementById("cannot-draw") !== null, null, "the page to say it cannot draw");
      const cover = await e.eval(() => {
        const c = document.getElementById("loading");
        return { shown: !c.hidden && c.getBoundingClientRect().height > 0, text: c.innerText, lang: document.documentElement.lang };
      });
      assert.ok(cover.shown, "the cover is hidden");
      const [, why, hint] = cover.text.split("\n").map((l) => l.trim()).filter(Boolean);
      assert.match(why, says, `${language}: ${cover.text}`);
      assert.match(hint, tries, `${language}: ${cover.text}`);
      assert.equal(cover.lang, language.startsWith("en") ? "en" : "pt");
      assert.deepEqual([...(await e.eval(() => window.pursuit.errors())), ...e.errors()], []);
    } finally {
      await e.close();
    }
  }
});
