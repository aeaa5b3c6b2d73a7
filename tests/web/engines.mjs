// The three browser engines a phone plays the game in, each from Debian and
// driven by its own kind of driver, behind one small interface that the shared
// scenario uses: Chromium (playwright-core), WebKit (WebKitGTK's MiniBrowser
// through WebKitWebDriver and selenium-webdriver) and Gecko (firefox-esr through
// puppeteer-core over WebDriver BiDi). None of them is ever downloaded.
//
// An engine offers:
//   name                    "Chromium", "WebKit", "Gecko"
//   open(url), reload()     load the page and wait for the game's first frame
//   eval(fn, arg)           run fn(arg) in the page; its result, as JSON
//   tap(x, y)               a finger's tap at CSS pixels of the page
//   screenshot()            the page's viewport as PNG bytes
//   sensor(reading)         the phone's accelerometer, in the form this engine delivers it
//   angles, turn(angle)     the screen angles this engine can be put at
//   errors()                what the driver saw go wrong in the page
//   close()
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import puppeteer from "puppeteer-core";
import webdriver from "selenium-webdriver";
import input from "selenium-webdriver/lib/input.js";
import * as h from "./harness.mjs";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function which(name, hint) {
  try {
    return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
  } catch {
    throw new Error(`no ${name} on PATH (${hint})`);
  }
}

const firstFrame = () => performance.getEntriesByName("first-frame").length > 0;

// What every engine shares: polling the page and waiting for the first frame.
class Engine {
  async until(fn, arg, what, timeout = 20000) {
    const end = Date.now() + timeout;
    let last;
    for (;;) {
      try {
        if (await this.eval(fn, arg)) return;
      } catch (e) {
        last = e;
      }
      if (Date.now() > end) throw new Error(`waited ${timeout / 1000} s for ${what}${last ? ` (${last.message})` : ""}`);
      await sleep(50);
    }
  }
  async waitFirstFrame() {
    await this.until(firstFrame, null, "the game's first frame", 45000);
  }
  viewport() {
    return this.eval(() => [window.innerWidth, window.innerHeight]);
  }
  // The phone's accelerometer: from the first call on, the page gets a reading
  // every 16 ms, as a phone sends them; later calls change the reading. Each
  // engine's form of the event: WebKit here has no DeviceMotionEvent, so its
  // readings come as a plain event of that name with the same fields.
  sensor(reading) {
    return this.eval(({ g, plain }) => {
      if (!window.__phoneSensor) {
        const s = (window.__phoneSensor = { g });
        s.timer = setInterval(() => {
          let ev;
          if (plain) {
            ev = new Event("devicemotion");
            ev.accelerationIncludingGravity = s.g;
            ev.interval = 16;
          } else {
            ev = new DeviceMotionEvent("devicemotion", { accelerationIncludingGravity: s.g, interval: 16 });
          }
          window.dispatchEvent(ev);
        }, 16);
      }
      window.__phoneSensor.g = g;
    }, { g: reading, plain: this.plainMotion });
  }
}

// ---- a virtual display, and a sound server of our own, for the engines that need them ----

// Xvfb on the first free display; resolves to { display, close }.
export function virtualDisplay(width = 1280, height = 800) {
  const xvfb = which("Xvfb", "apt-get install xvfb");
  return new Promise((resolve, reject) => {
    const child = spawn(xvfb, ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "pipe", "pipe"],
    });
    let said = "";
    child.stderr.on("data", (d) => { said += d; });
    child.stdio[3].on("data", (d) => {
      const n = parseInt(d.toString(), 10);
      if (Number.isInteger(n)) resolve({ display: `:${n}`, close: () => stop(child) });
    });
    child.on("exit", (code) => reject(new Error(`Xvfb stopped (${code}): ${said.trim().slice(-400)}`)));
  });
}

// A private PulseAudio with a null sink, so Web Audio has a device without
// touching the machine's own sound; resolves to { server, close }.
export async function soundServer() {
  const pulseaudio = which("pulseaudio", "apt-get install pulseaudio");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pursuit-pulse-"));
  const socket = path.join(dir, "socket");
  const child = spawn(pulseaudio, [
    "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--log-target=stderr",
    "--load=module-null-sink sink_name=quiet", `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
  ], { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir } });
  let said = "";
  child.stderr.on("data", (d) => { said += d; });
  for (let i = 0; i < 100 && !fs.existsSync(socket); ++i) {
    if (child.exitCode !== null) break;
    await sleep(50);
  }
  if (!fs.existsSync(socket)) {
    await stop(child);
    throw new Error(`pulseaudio did not start: ${said.trim().slice(-400)}`);
  }
  return {
    server: `unix:${socket}`,
    close: async () => {
      await stop(child);
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

function stop(child) {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) return done();
    child.once("exit", () => done());
    child.kill();
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const port = s.address().port;
      s.close(() => resolve(port));
    });
  });
}

// ---- Chromium ----

// An engine driven through a page object of playwright or puppeteer: the two
// libraries share this much of their page's interface.
class PageEngine extends Engine {
  watch(page, ignore = null) {
    this.page = page;
    this.problems = [];
    page.on("pageerror", (err) => this.problems.push(String(err)));
    page.on("console", (m) => {
      if (m.type() === "error" && !ignore?.test(m.text())) this.problems.push(m.text());
    });
  }
  async open(url) {
    await this.page.goto(url);
    await this.waitFirstFrame();
  }
  async reload() {
    await this.page.reload();
    await this.waitFirstFrame();
  }
  tap(x, y) { return this.page.touchscreen.tap(x, y); }
  screenshot() { return this.page.screenshot(); }
  errors() { return this.problems; }
}

class ChromiumEngine extends PageEngine {
  name = "Chromium";
  plainMotion = false;
  angles = [90, 270];

  static async start({ viewport = h.phone.viewport, phone = true } = {}) {
    const e = new ChromiumEngine();
    e.browser = await h.launch();
    e.context = await e.browser.newContext(phone ? h.phone : { viewport, deviceScaleFactor: 1 });
    e.watch(await e.context.newPage(), /Failed to load resource/);
    e.viewportSize = viewport;
    return e;
  }
  eval(fn, arg) { return this.page.evaluate(fn, arg); }
  async turn(angle) {
    const cdp = await this.context.newCDPSession(this.page);
    await cdp.send("Emulation.setDeviceMetricsOverride", {
      width: this.viewportSize.width, height: this.viewportSize.height, deviceScaleFactor: 3, mobile: true,
      screenOrientation: { type: angle === 90 ? "landscapePrimary" : "landscapeSecondary", angle },
    });
    await this.until((a) => screen.orientation.angle === a, angle, `the screen at ${angle} degrees`);
  }
  async close() { await this.browser?.close(); }
}

// ---- WebKit: WebKitGTK's MiniBrowser under Xvfb ----

const miniBrowserPaths = [
  "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
  "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
];

export function miniBrowserPath() {
  if (process.env.PURSUIT_MINIBROWSER) return process.env.PURSUIT_MINIBROWSER;
  const found = miniBrowserPaths.find((p) => fs.existsSync(p));
  if (!found) throw new Error("no MiniBrowser (apt-get install libwebkit2gtk-4.1-0, or set PURSUIT_MINIBROWSER)");
  return found;
}

class WebKitEngine extends Engine {
  name = "WebKit";
  plainMotion = true;
  // A desktop WebKit has one screen angle, its natural one.
  angles = [0];

  // userAgent: to be taken for another device (an iPhone's, for the iOS path).
  static async start({ width = 844, height = 390, userAgent } = {}) {
    const e = new WebKitEngine();
    const driverPath = which("WebKitWebDriver", "apt-get install webkit2gtk-driver");
    e.x = await virtualDisplay();
    const port = await freePort();
    // MiniBrowser reads the language from LANG; under "C" the page would see "C".
    const env = { ...process.env, DISPLAY: e.x.display, LANG: "en_US.UTF-8", LANGUAGE: "en_US" };
    e.driverProcess = spawn(driverPath, [`--port=${port}`, "--host=127.0.0.1"], { stdio: ["ignore", "ignore", "pipe"], env });
    e.driverProcess.stderr.on("data", () => {});
    // No element fullscreen, as on an iPhone: with it the toolbar goes on the first
    // tap and the page is resized under the taps after it.
    const args = ["--automation", "--enable-fullscreen=false"];
    if (userAgent) args.push(`--user-agent=${userAgent}`);
    let lastError;
    for (let i = 0; i < 50 && !e.driver; ++i) {
      try {
        e.driver = await new webdriver.Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
          browserName: "MiniBrowser",
          "webkitgtk:browserOptions": { binary: miniBrowserPath(), args },
        }).build();
      } catch (err) {
        lastError = err;
        await sleep(100);
      }
    }
    if (!e.driver) {
      await e.close();
      throw new Error(`WebKitWebDriver gave no session: ${lastError?.message}`);
    }
    // The window's size takes the toolbar too: grow it until the page has the phone's size.
    await e.driver.manage().window().setRect({ x: 0, y: 0, width, height });
    await e.driver.get("about:blank");
    const [, inner] = await e.viewport();
    if (inner !== height) await e.driver.manage().window().setRect({ x: 0, y: 0, width, height: height + (height - inner) });
    return e;
  }
  async open(url) {
    await this.driver.get(url);
    await this.waitFirstFrame();
  }
  async reload() {
    await this.driver.navigate().refresh();
    await this.waitFirstFrame();
  }
  eval(fn, arg) {
    return this.driver.executeScript(`return (${fn.toString()}).call(null, arguments[0]);`, arg === undefined ? null : arg);
  }
  async tap(x, y) {
    // A finger; this WebKit hands it to the page as a mouse.
    const finger = new input.Pointer("finger", input.Pointer.Type.TOUCH);
    const { Origin } = input;
    await this.driver.actions({ async: true }).insert(finger,
      finger.move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT, duration: 0 }),
      finger.press(), finger.release()).perform();
  }
  async screenshot() { return Buffer.from(await this.driver.takeScreenshot(), "base64"); }
  async turn() {}
  errors() { return []; }
  async close() {
    try { await this.driver?.quit(); } catch {}
    if (this.driverProcess) await stop(this.driverProcess);
    await this.x?.close();
  }
}

// ---- Gecko: firefox-esr, headful under Xvfb, with its own sound server ----

export function firefoxPath() {
  if (process.env.PURSUIT_FIREFOX) return process.env.PURSUIT_FIREFOX;
  for (const name of ["firefox-esr", "firefox"]) {
    try {
      return which(name, "");
    } catch {}
  }
  throw new Error("no firefox-esr on PATH (apt-get install firefox-esr, or set PURSUIT_FIREFOX)");
}

class GeckoEngine extends PageEngine {
  name = "Gecko";
  plainMotion = false;
  angles = [0];

  // headless: Firefox then gives no WebGL at all; language: the device's.
  static async start({ width = 844, height = 390, headless = false, language = "en-US" } = {}) {
    const e = new GeckoEngine();
    const env = { ...process.env };
    if (!headless) {
      e.x = await virtualDisplay();
      e.sound = await soundServer();
      env.DISPLAY = e.x.display;
      env.PULSE_SERVER = e.sound.server;
    }
    try {
      e.browser = await puppeteer.launch({
        browser: "firefox",
        protocol: "webDriverBiDi",
        executablePath: firefoxPath(),
        headless,
        env,
        defaultViewport: { width, height },
        extraPrefsFirefox: {
          "intl.accept_languages": language,
          // Touch events, as Firefox on a phone has them.
          "dom.w3c_touch_events.enabled": 1,
        },
      });
    } catch (err) {
      await e.close();
      throw err;
    }
    e.watch(await e.browser.newPage());
    return e;
  }
  eval(fn, arg) { return this.page.evaluate(fn, arg === undefined ? null : arg); }
  async turn() {}
  async close() {
    try { await this.browser?.close(); } catch {}
    await this.sound?.close();
    await this.x?.close();
  }
}

export const engines = {
  Chromium: (o) => ChromiumEngine.start(o),
  WebKit: (o) => WebKitEngine.start(o),
  Gecko: (o) => GeckoEngine.start(o),
};
