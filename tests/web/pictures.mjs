// Pictures from the browsers: PNG read back into pixels (the drivers' own
// screenshots: 8 bits a channel, not interlaced), and two pictures compared as
// a person would see them differ.
import zlib from "node:zlib";

export function decodePng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error("not a PNG");
  let width, height, depth, type, interlace;
  const idat = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString("latin1", at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    if (kind === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      type = data[9];
      interlace = data[12];
    } else if (kind === "IDAT") idat.push(data);
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[type];
  if (depth !== 8 || !channels || interlace) throw new Error(`a PNG of a kind not read here (depth ${depth}, type ${type}, interlace ${interlace})`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const rgb = new Uint8Array(width * height * 3);
  let prev = new Uint8Array(stride), line = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = src[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      const s = x * channels, d = (y * width + x) * 3;
      if (channels < 3) rgb[d] = rgb[d + 1] = rgb[d + 2] = line[s];
      else for (let k = 0; k < 3; ++k) rgb[d + k] = line[s + k];
    }
    [prev, line] = [line, prev];
  }
  return { width, height, rgb };
}

// The share of pixels (0 to 1) whose colour differs by more than `levels` in
// any channel. Pictures of different sizes differ everywhere.
export function differing(a, b, levels) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let count = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (Math.abs(a.rgb[i] - b.rgb[i]) > levels || Math.abs(a.rgb[i + 1] - b.rgb[i + 1]) > levels ||
        Math.abs(a.rgb[i + 2] - b.rgb[i + 2]) > levels) ++count;
  }
  return count / (a.width * a.height);
}

// How many different colours a picture holds (every 97th pixel looked at).
export function colours(p) {
  const seen = new Set();
  for (let i = 0; i < p.rgb.length; i += 3 * 97) seen.add((p.rgb[i] << 16) | (p.rgb[i + 1] << 8) | p.rgb[i + 2]);
  return seen.size;
}
