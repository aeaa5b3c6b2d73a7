// Serves a folder as a static site, as a good web host would: the right types for
// the game's files, nothing outside the folder, no listing; brotli or gzip by the
// browser's Accept-Encoding (the build's precompressed .br and .gz beside each
// file, or compressed here once); an ETag on every answer, so a revalidation
// costs a 304; names that carry their content's hash kept for a year, the rest
// revalidated on every use.
//   node scripts/serve.mjs DIR [--port N] [--host ADDRESS]
import crypto from "node:crypto";
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".json": "application/json", ".webmanifest": "application/manifest+json", ".png": "image/png", ".svg": "image/svg+xml",
};
// Pictures are compressed already; everything else of the site shrinks.
const compressible = (file) => ![".png"].includes(path.extname(file));
// The build's names: `pursuit.0123456789ab.wasm`.
export const hashedName = (file) => /\.[0-9a-f]{12}\.[a-z]+$/.test(file);

// The encodings this browser takes, best first, out of the ones we have.
function accepted(header) {
  const taken = new Set();
  for (const part of String(header || "").split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (q && Number(q.slice(2)) === 0) continue;
    taken.add(name);
  }
  return ["br", "gzip"].filter((e) => taken.has(e));
}

const compressors = {
  br: (bytes) => zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }),
  gzip: (bytes) => zlib.gzipSync(bytes, { level: 9 }),
};
const suffix = { br: ".br", gzip: ".gz" };

// One file's bytes, each encoding's, and their tags, read again when the file changes.
const held = new Map();
function variant(file, st, encoding) {
  const key = `${file}\0${encoding}`;
  const stamp = `${st.size}:${st.mtimeMs}`;
  const had = held.get(key);
  if (had && had.stamp === stamp) return had;
  let bytes = fs.readFileSync(file);
  if (encoding) {
    const ready = file + suffix[encoding];
    let pre;
    try {
      // A precompressed copy is used only if it was written after its file, so a
      // file changed by hand is never served with its old compressed copy.
      if (fs.statSync(ready).mtimeMs > st.mtimeMs) pre = fs.readFileSync(ready);
    } catch {}
    bytes = pre || compressors[encoding](bytes);
  }
  const tag = crypto.createHash("sha256").update(bytes).digest("base64url").slice(0, 22);
  const made = { stamp, bytes, etag: `"${tag}${encoding ? "-" + encoding : ""}"` };
  held.set(key, made);
  return made;
}

const matches = (header, etag) =>
  String(header || "").split(",").some((t) => { t = t.trim().replace(/^W\//, ""); return t === etag || t === "*"; });

// A request handler serving `root`.
export function site(root) {
  root = path.resolve(root);
  return (req, res) => {
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405, { Allow: "GET, HEAD" }).end("only GET and HEAD");
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    } catch {
      res.writeHead(400).end("bad address");
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end("outside the site");
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
        return;
      }
      const encoding = compressible(file) ? accepted(req.headers["accept-encoding"])[0] : undefined;
      let body;
      try {
        body = variant(file, st, encoding);
      } catch (e) {
        res.writeHead(500, { "Content-Type": "text/plain" }).end(`cannot read ${name}: ${e.message}`);
        return;
      }
      const headers = {
        "Content-Type": types[path.extname(file)] || "application/octet-stream",
        "Cache-Control": hashedName(file) ? "public, max-age=31536000, immutable" : "no-cache",
        ETag: body.etag,
      };
      if (compressible(file)) headers.Vary = "Accept-Encoding";
      if (matches(req.headers["if-none-match"], body.etag)) {
        res.writeHead(304, headers).end();
        return;
      }
      if (encoding) headers["Content-Encoding"] = encoding;
      headers["Content-Length"] = body.bytes.length;
      res.writeHead(200, headers);
      res.end(req.method === "HEAD" ? undefined : body.bytes);
    });
  };
}

function main(args) {
  const root = path.resolve(args[0] || "build/web");
  const option = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
  };
  const port = Number(option("--port", "8080"));
  const host = option("--host", "127.0.0.1");
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`serve: --port wants a number from 0 to 65535, not '${option("--port")}'`);
    process.exit(2);
  }
  const server = http.createServer(site(root));
  server.on("error", (e) => {
    console.error(`serve: cannot listen on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
  server.listen(port, host, () => {
    const shown = host === "0.0.0.0" ? "this machine's address on the local network" : host;
    console.log(`serving ${root} on http://${shown}:${server.address().port}/`);
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main(process.argv.slice(2));
