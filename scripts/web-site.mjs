// Makes build/web/ an installable, offline static site: the page and the game's
// files under names that carry their content's hash, the web app manifest with
// the icons, and the service worker with this version's list of files.
//   node scripts/web-site.mjs SITE_DIR ICONS_DIR
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

const [site, icons] = process.argv.slice(2).map((p) => path.resolve(p));
if (!site || !icons) {
  console.error("usage: node scripts/web-site.mjs SITE_DIR ICONS_DIR");
  process.exit(2);
}
const pageDir = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "web");
const hash = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex").slice(0, 12);
const read = (file) => {
  try {
    return fs.readFileSync(file);
  } catch (e) {
    console.error(`web-site: cannot read ${file}: ${e.message}`);
    process.exit(1);
  }
};

// Last build's hashed copies go, and any plain copy of the page's files: only this version's are served.
for (const f of ["pursuit-page.js", "pursuit.css"]) fs.rmSync(path.join(site, f), { force: true });
for (const f of fs.readdirSync(site)) if (/\.[0-9a-f]{12}\.[a-z]+(\.br|\.gz)?$/.test(f)) fs.unlinkSync(path.join(site, f));

// The renderer's PNG writer packs loosely: the same pixels, deflated again at
// the highest level, take about half the bytes.
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function repack(png) {
  const chunks = [];
  const idat = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString("latin1", at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === "IDAT") idat.push(data);
    else chunks.push([type, data]);
    at += 12 + length;
  }
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, "latin1");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
  };
  const pixels = zlib.deflateSync(zlib.inflateSync(Buffer.concat(idat)), { level: 9, memLevel: 9 });
  const out = [png.subarray(0, 8)];
  for (const [type, data] of chunks) {
    if (type === "IEND") out.push(chunk("IDAT", pixels));
    out.push(chunk(type, data));
  }
  return Buffer.concat(out);
}

const names = {};
function publish(name, bytes) {
  const ext = path.extname(name);
  const hashed = `${path.basename(name, ext)}.${hash(bytes)}${ext}`;
  fs.writeFileSync(path.join(site, hashed), bytes);
  names[name] = hashed;
}
for (const f of ["pursuit.js", "pursuit.wasm", "pursuit.data"]) publish(f, read(path.join(site, f)));
for (const f of ["pursuit-page.js", "pursuit.css"]) publish(f, read(path.join(pageDir, f)));
for (const f of ["icon-192.png", "icon-512.png"]) publish(f, repack(read(path.join(icons, f))));

const manifest = {
  name: "Pursuit",
  short_name: "Pursuit",
  description: "A police chase down an endless highway.",
  id: "./",
  start_url: "./",
  scope: "./",
  display: "fullscreen",
  orientation: "landscape",
  theme_color: "#0b1a2e",
  background_color: "#0b1a2e",
  icons: [
    { src: names["icon-192.png"], sizes: "192x192", type: "image/png", purpose: "any" },
    { src: names["icon-512.png"], sizes: "512x512", type: "image/png", purpose: "any" },
  ],
};
const manifestText = JSON.stringify(manifest, null, 1) + "\n";
fs.writeFileSync(path.join(site, "manifest.webmanifest"), manifestText);

let page = read(path.join(pageDir, "index.html")).toString();
const swap = (from, to) => {
  if (!page.includes(from)) {
    console.error(`web-site: web/index.html has no ${from}`);
    process.exit(1);
  }
  page = page.replace(from, to);
};
// The wasm and the data are asked for as soon as the page is read, not once the
// game's script runs; `crossorigin` makes the early request the same one the
// game's script sends, so it is reused rather than made twice.
swap('<link rel="stylesheet" href="pursuit.css">',
  `<link rel="stylesheet" href="${names["pursuit.css"]}">\n` +
  `<link rel="preload" href="${names["pursuit.wasm"]}" as="fetch" type="application/wasm" crossorigin>\n` +
  `<link rel="preload" href="${names["pursuit.data"]}" as="fetch" crossorigin>`);
swap('<link rel="icon" href="data:,">',
  `<link rel="icon" href="${names["icon-192.png"]}">\n<link rel="apple-touch-icon" href="${names["icon-192.png"]}">\n` +
  '<link rel="manifest" href="manifest.webmanifest">');
swap('<script src="pursuit-page.js"></script>',
  `<script>window.pursuitFiles = ${JSON.stringify({ "pursuit.wasm": names["pursuit.wasm"], "pursuit.data": names["pursuit.data"] })};</script>\n` +
  `<script src="${names["pursuit-page.js"]}"></script>`);
swap('<script async src="pursuit.js"></script>', `<script async src="${names["pursuit.js"]}"></script>`);
fs.writeFileSync(path.join(site, "index.html"), page);

const files = ["./", "manifest.webmanifest", ...Object.values(names).sort()];
const version = hash(Buffer.from([page, manifestText, ...files].join("\n")));
const worker = `self.PURSUIT_VERSION = ${JSON.stringify(version)};\nself.PURSUIT_FILES = ${JSON.stringify(files)};\n` +
  read(path.join(pageDir, "sw.js")).toString();
fs.writeFileSync(path.join(site, "sw.js"), worker);

// Precompressed copies beside each file, for hosts that serve them (and for
// scripts/serve.mjs): brotli at its best, and gzip for browsers without brotli.
// Pictures are compressed already.
for (const f of files.map((f) => (f === "./" ? "index.html" : f)).concat(["sw.js"])) {
  if (f.endsWith(".png")) continue;
  const bytes = read(path.join(site, f));
  fs.writeFileSync(path.join(site, f + ".br"),
    zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } }));
  fs.writeFileSync(path.join(site, f + ".gz"), zlib.gzipSync(bytes, { level: 9 }));
}
console.log(`web-site: version ${version}, ${files.length} files in ${site}`);
