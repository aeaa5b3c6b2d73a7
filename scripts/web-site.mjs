// Makes build/web/ an installable, offline static site: the page and the game's
// files under names that carry their content's hash, the web app manifest with
// the icons, and the service worker with this version's list of files.
//   node scripts/web-site.mjs SITE_DIR ICONS_DIR
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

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
for (const f of fs.readdirSync(site)) if (/\.[0-9a-f]{12}\.[a-z]+$/.test(f)) fs.unlinkSync(path.join(site, f));

const names = {};
function publish(name, bytes) {
  const ext = path.extname(name);
  const hashed = `${path.basename(name, ext)}.${hash(bytes)}${ext}`;
  fs.writeFileSync(path.join(site, hashed), bytes);
  names[name] = hashed;
}
for (const f of ["pursuit.js", "pursuit.wasm", "pursuit.data"]) publish(f, read(path.join(site, f)));
for (const f of ["pursuit-page.js", "pursuit.css"]) publish(f, read(path.join(pageDir, f)));
for (const f of ["icon-192.png", "icon-512.png"]) publish(f, read(path.join(icons, f)));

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
swap('href="pursuit.css"', `href="${names["pursuit.css"]}"`);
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
console.log(`web-site: version ${version}, ${files.length} files in ${site}`);
