// What a phone's first and second visits download, counted where the bytes
// leave the server (every request, the service worker's included), against the
// site served by scripts/serve.mjs as a good static host serves it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import * as h from "./harness.mjs";
import { site } from "../../scripts/serve.mjs";

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser?.close(); });

// The site on a loopback port, with every byte written to every connection
// counted. A `plain` host is one of the many that compress nothing and send
// neither tags nor cache lifetimes.
function countingServer(root, { plain = false } = {}) {
  const handler = site(root);
  const requests = [];
  let closedBytes = 0;
  const open = new Set();
  const server = http.createServer((req, res) => {
    if (plain) {
      delete req.headers["accept-encoding"];
      delete req.headers["if-none-match"];
      const writeHead = res.writeHead.bind(res);
      res.writeHead = (status, headers = {}) => {
        delete headers.ETag;
        delete headers["Cache-Control"];
        delete headers.Vary;
        return writeHead(status, headers);
      };
    }
    const entry = { url: req.url, encoding: req.headers["accept-encoding"] || "" };
    requests.push(entry);
    res.on("finish", () => { entry.status = res.statusCode; entry.length = Number(res.getHeader("content-length") || 0); });
    handler(req, res);
  });
  server.on("connection", (socket) => {
    open.add(socket);
    socket.on("close", () => { closedBytes += socket.bytesWritten; open.delete(socket); });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    bytes: () => closedBytes + [...open].reduce((n, s) => n + s.bytesWritten, 0),
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  })));
}

// Every file a first play needs (the worker's list and the worker itself), each
// as the server sends it to a browser taking `encodings`.
function firstPlayBytes(encodings) {
  const worker = fs.readFileSync(path.join(h.site, "sw.js"), "utf8");
  const files = JSON.parse(/PURSUIT_FILES = (\[.*?\]);/.exec(worker)[1]).map((f) => (f === "./" ? "index.html" : f));
  let total = 0;
  for (const f of files.concat(["sw.js"])) {
    const file = path.join(h.site, f);
    const packed = f.endsWith(".png") ? [] : [encodings.includes("br") && ".br", encodings.includes("gzip") && ".gz"];
    const use = packed.find((s) => s && fs.existsSync(file + s));
    total += fs.statSync(use ? file + use : file).size;
  }
  return { files, total };
}

for (const plain of [false, true]) test(`a first visit downloads each file once and a second visit only asks for sw.js, ` +
  `from ${plain ? "a plain host (no compression, tags or lifetimes)" : "a good host (compressed, tagged, hashed names kept)"}`, async () => {
  const server = await countingServer(h.site, { plain });
  const context = await browser.newContext(h.phone);
  try {
    const page = await h.open(context, server.url);
    await page.waitForFunction(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return !!registration?.active && navigator.serviceWorker.controller !== null;
    }, null, { timeout: 30000, polling: 100 });
    await page.waitForTimeout(500);

    const asked = server.requests[0].encoding;
    const need = firstPlayBytes(asked);
    const moved = server.bytes();
    if (process.env.PURSUIT_DOWNLOAD_FIGURES) console.log(`first visit (plain ${plain}): ${moved} bytes moved, ${need.total} needed, Accept-Encoding ${asked}`);
    const seen = server.requests.map((r) => `${r.status} ${r.url} ${r.length}`).join("\n  ");
    assert.ok(moved <= 1.1 * need.total,
      `a first visit moved ${moved} bytes, more than 1.1 x the ${need.total} bytes of the files a first play needs ` +
      `(Accept-Encoding: ${asked}):\n  ${seen}`);
    // Each file came down (with a body) at most once. Where the host gives no tag
    // and no lifetime, the page and the manifest, whose names stay, cost a second
    // download to revalidate. The browser fetches the tab's icon for itself, apart
    // from the page's cache, so an icon may come down once for the tab and once
    // for the worker whatever the host sends (a few kB, inside the 1.1 above).
    const bodies = new Map();
    for (const r of server.requests.filter((r) => r.status === 200)) {
      const name = new URL(r.url, server.url).pathname;
      bodies.set(name, (bodies.get(name) || 0) + 1);
    }
    const revalidated = ["/", "/manifest.webmanifest"];
    for (const [name, n] of bodies)
      assert.ok(n === 1 || (n === 2 && (name.endsWith(".png") || (plain && revalidated.includes(name)))),
        `${name} was downloaded ${n} times:\n  ${seen}`);
    await page.close();

    const before = server.requests.length;
    const again = await h.open(context, server.url);
    await again.waitForTimeout(500);
    const second = server.requests.slice(before).map((r) => new URL(r.url, server.url).pathname);
    assert.ok(second.every((p) => p === "/sw.js"),
      `a second visit asked for more than sw.js: ${second.join(", ")}`);
    assert.deepEqual(again.problems, []);
  } finally {
    await context.close();
    await server.close();
  }
});

test("the server answers as a static host should: encodings, tags, cache lifetimes", async () => {
  const server = await countingServer(h.site);
  try {
    const index = fs.readFileSync(path.join(h.site, "index.html"), "utf8");
    const wasm = /href="(pursuit\.[0-9a-f]{12}\.wasm)"/.exec(index)?.[1];
    assert.ok(wasm, "the page preloads no hashed wasm");
    assert.match(index, /<link rel="preload" href="pursuit\.[0-9a-f]{12}\.data" as="fetch" crossorigin>/);
    const get = (name, headers = {}) => new Promise((resolve, reject) => {
      const { hostname, port } = new URL(server.url);
      http.get({ hostname, port, path: "/" + name, headers }, (res) => {
        const chunks = [];
        res.on("data", (c) => chunks.push(c));
        res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      }).on("error", reject);
    });
    const cases = [
      // name, Accept-Encoding, the encoding sent, its Cache-Control
      [wasm, "gzip, deflate, br", "br", "public, max-age=31536000, immutable"],
      [wasm, "gzip", "gzip", "public, max-age=31536000, immutable"],
      [wasm, "", undefined, "public, max-age=31536000, immutable"],
      [wasm, "br;q=0, gzip", "gzip", "public, max-age=31536000, immutable"],
      ["", "br", "br", "no-cache"],
      ["sw.js", "gzip, br", "br", "no-cache"],
      ["manifest.webmanifest", "identity", undefined, "no-cache"],
    ];
    const raw = fs.statSync(path.join(h.site, wasm)).size;
    for (const [name, encoding, sent, cache] of cases) {
      const what = `${name || "/"} with Accept-Encoding '${encoding}'`;
      const first = await get(name, { "accept-encoding": encoding });
      assert.equal(first.status, 200, what);
      assert.equal(first.headers["content-encoding"], sent, what);
      assert.equal(first.headers["cache-control"], cache, what);
      assert.equal(first.headers.vary, "Accept-Encoding", what);
      assert.equal(Number(first.headers["content-length"]), first.body.length, what);
      if (name === wasm) assert.ok(sent ? first.body.length < raw : first.body.length === raw, what);
      const etag = first.headers.etag;
      assert.match(etag, /^".+"$/, what);
      const revalidated = await get(name, { "accept-encoding": encoding, "if-none-match": etag });
      assert.equal(revalidated.status, 304, what);
      assert.equal(revalidated.body.length, 0, what);
    }
    // Each encoding has its own tag, so a cache never mixes them up.
    const tags = new Set();
    for (const e of ["br", "gzip", ""]) tags.add((await get(wasm, { "accept-encoding": e })).headers.etag);
    assert.equal(tags.size, 3);
    assert.equal((await get("no-such-file.js")).status, 404);
    // A way out of the folder finds nothing of the tree around it.
    assert.equal((await get("..%2f..%2fCMakeLists.txt")).status, 404);
  } finally {
    await server.close();
  }
});
