// One lean run of the game that every engine must pass, as a player on a phone
// would play it: the page draws; taps reach Level_01; the level plays; the
// settings survive a reload; the phone's tilt steers; the service worker keeps
// the game when the network is gone; a damaged save is moved aside; the page
// reports no errors. Each step is a subtest named for what it checks, under the
// engine's name, and a failure says both.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import * as h from "./harness.mjs";
import { colours, decodePng, differing } from "./pictures.mjs";

export const pictureDir = path.join(h.root, "build/web-engines");

// ---- what a player sees and presses, through any engine ----

export const dump = (e) => e.eval(() => window.pursuit.dump());
export const get = (e, field) => e.eval((f) => window.pursuit.get(f), field);
export const scene = (e) => e.eval(() => window.pursuit.ready() && window.pursuit.dump().scene);

export async function sceneIs(e, name, timeout = 45000) {
  try {
    await e.until((n) => window.pursuit.ready() && window.pursuit.dump().scene === n, name, `the scene ${name}`, timeout);
  } catch (err) {
    const seen = await e.eval(() => window.pursuit.ready() ? `${window.pursuit.dump().scene}, showing ` +
      window.pursuit.layout().filter((b) => b.active).map((b) => `${b.path}${b.reachable ? "" : " (covered)"}`).join(", ") : "not ready");
    throw new Error(`${err.message}; the game is on ${seen}`);
  }
}

// The middle of the button with this label or object path (or its end), once a tap reaches it.
export async function button(e, which) {
  const find = (w) => {
    const b = window.pursuit.layout().find((b) => b.active && b.reachable &&
      (b.label === w || b.path === w || b.path.endsWith("/" + w)));
    return b ? { x: b.x + b.width / 2, y: b.y + b.height / 2 } : null;
  };
  try {
    await e.until(find, which, `the button ${which}`, 8000);
  } catch {
    const shown = await e.eval(() => window.pursuit.layout().filter((b) => b.active)
      .map((b) => `${b.path}${b.reachable ? "" : " (covered)"}`).join(", "));
    throw new Error(`no reachable button '${which}' on ${await scene(e)}; shown: ${shown}`);
  }
  return e.eval(find, which);
}

export async function tap(e, which) {
  const at = await button(e, which);
  await e.tap(at.x, at.y);
}

// The update notice of the main menu, where it is up.
export async function dismissNotice(e) {
  const settled = () => window.pursuit.layout().some((b) => b.active && b.reachable &&
    (b.path === "Canvas/Notice/Button_OK" || b.path === "Canvas/Button_Play"));
  await e.until(settled, null, "the main menu's buttons");
  const up = await e.eval(() => window.pursuit.layout().some((b) => b.path === "Canvas/Notice/Button_OK" && b.active && b.reachable));
  if (up) {
    await tap(e, "Canvas/Notice/Button_OK");
    await e.until(() => !window.pursuit.layout().some((b) => b.path === "Canvas/Notice/Button_OK" && b.active), null, "the notice to close");
  }
}

export async function walkToLevel1(e) {
  await sceneIs(e, "MainMenu");
  await dismissNotice(e);
  await tap(e, "Canvas/Button_Play");
  await sceneIs(e, "Shop");
  await tap(e, "Canvas/Button_Play");
  await sceneIs(e, "Levels");
  await tap(e, "Canvas/Levels_Mode_01/1/Button");
  await sceneIs(e, "Level_01");
  await e.until(() => window.pursuit.get("Controller.can_play") === true, null, "the countdown to end");
}

// The settings panel's tilt button, then Close, which saves the whole record.
export async function chooseTilt(e) {
  await tap(e, "Canvas/Button_Config");
  await tap(e, "Config/Button_Control_03");
  await e.until(() => window.pursuit.get("Controller.control") === 3, null, "tilt steering to be chosen");
  await closeSettings(e);
}

export async function closeSettings(e) {
  await tap(e, "Config/Button_Close");
  await e.until(() => !window.pursuit.layout().some((b) => b.path === "Config/Button_Close" && b.active), null, "the settings to close");
}

// ---- the phone's tilt ----

// The accelerometer's reading (W3C signs: the push that holds the phone up, so
// +9.81 out of a screen lying face up) with the picture's right-hand side
// tipped `side` (1: down, -1: up) by about 24 degrees, at a screen angle. In
// the device's own portrait frame the picture's right is its +x at 0 degrees,
// its bottom at 90, its -x at 180 and its top at 270. iOS reports every axis
// the other way round.
export function tipped(side, angle, ios = false) {
  const k = 4 * side, z = 8.9;
  const g = { 0: { x: -k, y: 0, z }, 90: { x: 0, y: k, z }, 180: { x: k, y: 0, z }, 270: { x: 0, y: -k, z } }[angle];
  return ios ? { x: -g.x, y: -g.y, z: -g.z } : g;
}
export const level = (ios = false) => ({ x: 0, y: 0, z: ios ? -9.81 : 9.81 });

const targetX = (e) => e.eval(() => window.pursuit.dump().objects.find((o) => o.name === "Target").position[0]);

// The road's x grows to the right of the picture (the chase camera looks down +z).
export async function steersBothWays(e, angle, ios = false) {
  for (const side of [1, -1]) {
    const from = await targetX(e);
    await e.sensor(tipped(side, angle, ios));
    await new Promise((done) => setTimeout(done, 700));
    await e.sensor(level(ios));
    const moved = (await targetX(e)) - from;
    assert.ok(Math.sign(moved) === side, `the picture's right side tipped ${side > 0 ? "down" : "up"} at ${angle} degrees` +
      `${ios ? " (iOS signs)" : ""} moved the steering target by ${moved.toFixed(2)}`);
  }
}

// ---- pictures ----

// The start screen and the main menu of a fresh start, as PNG bytes.
export async function takePictures(e) {
  await e.until(() => window.pursuit.ready() && window.pursuit.dump().scene === "Start", null, "the start screen");
  await new Promise((done) => setTimeout(done, 400));
  const start = await e.screenshot();
  assert.equal(await scene(e), "Start", "the start screen was gone before its picture was taken");
  await sceneIs(e, "MainMenu");
  // The menu fades in; its picture is taken once it stands still.
  await new Promise((done) => setTimeout(done, 2000));
  const menu = await e.screenshot();
  return { start, menu };
}

// The share of pixels that may differ by more than `levels` between two
// engines' pictures: fonts are rasterised and edges smoothed a little
// differently by each.
export const pictureLevels = 24;
export const pictureShare = 0.01;

export function savePictures(name, pictures) {
  fs.mkdirSync(pictureDir, { recursive: true });
  for (const [which, png] of Object.entries(pictures)) fs.writeFileSync(path.join(pictureDir, `${name}-${which}.png`), png);
}

// ---- the scenario ----

// Runs each step as a subtest; once one fails the rest are skipped (they stand on it).
export function stepper(t, e) {
  let failed = null;
  return async (name, fn) => {
    if (failed) return t.test(name, { skip: `${e.name}: stopped at "${failed}"` }, () => {});
    return t.test(name, async () => {
      try {
        await fn();
      } catch (err) {
        failed = name;
        err.message = `${e.name}, ${name}: ${err.message}`;
        throw err;
      }
    });
  };
}

// `e` is a started engine, `server` the site it reaches; `reference` (optional)
// starts a Chromium with a given viewport for the pictures to match.
export async function scenario(t, e, server, { reference } = {}) {
  const step = stepper(t, e);
  const errors = [];
  const collect = async () => {
    for (const m of await e.eval(() => (window.pursuit ? window.pursuit.errors() : []))) errors.push(m);
  };
  const reload = async () => {
    await collect();
    await e.reload();
  };

  let pictures;
  await step("the page draws the start screen and the main menu", async () => {
    await e.open(server.url);
    pictures = await takePictures(e);
    savePictures(e.name, pictures);
    const menu = decodePng(pictures.menu);
    assert.ok(colours(menu) > 20, `only ${colours(menu)} colours on the main menu`);
  });

  if (reference) {
    await step("its pictures match Chromium's", async () => {
      const [width, height] = await e.viewport();
      const chromium = await reference({ width, height });
      let theirs;
      try {
        await chromium.open(server.url);
        theirs = await takePictures(chromium);
      } finally {
        await chromium.close();
      }
      savePictures(`${e.name}-chromium`, theirs);
      for (const which of ["start", "menu"]) {
        const share = differing(decodePng(pictures[which]), decodePng(theirs[which]), pictureLevels);
        t.diagnostic(`${e.name} ${which}: ${(share * 100).toFixed(2)} % of pixels differ from Chromium's by more than ${pictureLevels} levels`);
        assert.ok(share <= pictureShare, `${which}: ${(share * 100).toFixed(2)} % of the pixels differ from Chromium's ` +
          `by more than ${pictureLevels} levels (at most ${pictureShare * 100} % may); see ${pictureDir}`);
      }
    });
  }

  await step("tilt steering chosen in the settings survives a reload", async () => {
    await e.sensor(level());
    await dismissNotice(e);
    await chooseTilt(e);
    // The save is written a moment after the panel closes.
    const saved = () => JSON.parse(localStorage.getItem("pursuit.settings") || "{}").control === 3;
    await e.until(saved, null, "tilt steering to be saved", 5000);
    await reload();
    await e.sensor(level());
    await sceneIs(e, "MainMenu");
    assert.equal(await get(e, "Controller.control"), 3);
  });

  await step("taps reach Level_01, and sound runs", async () => {
    await walkToLevel1(e);
    await e.until(() => window.pursuit.audio() === "running", null, "the sound to run");
  });

  await step("the level plays: the car moves and the clock runs", async () => {
    const clock = (d) => d.statics["Time_Controller.minutes"] * 60 + d.statics["Time_Controller.seconds"];
    const carZ = (d) => d.objects.find((o) => o.name === "Player").position[2];
    const a = await dump(e);
    // Two seconds of the game's own clock, however slowly the frames come.
    await e.until((t) => window.pursuit.dump().statics["Time_Controller.minutes"] * 60 +
      window.pursuit.dump().statics["Time_Controller.seconds"] <= t - 2, clock(a), "the clock to run", 30000);
    const b = await dump(e);
    assert.ok(b.frame > a.frame, "no frame ran");
    assert.ok(carZ(b) > carZ(a) + 5, `the car went from z ${carZ(a)} to ${carZ(b)}`);
    assert.ok(clock(b) < clock(a), `the clock went from ${clock(a)} s to ${clock(b)} s`);
    assert.equal(b.statics["Controller.control"], 3, "tilt steering was switched off");
  });

  await step("a motion reading steers, at every screen angle the engine reports", async () => {
    for (const angle of e.angles) {
      await e.turn(angle);
      await steersBothWays(e, angle);
    }
  });

  await step("the service worker controls the page, and the game starts with the network gone", async () => {
    await e.until(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null, null,
      "the service worker to control the page", 30000);
    await server.close();
    await reload();
    await e.sensor(level());
    await sceneIs(e, "MainMenu");
    assert.equal(await get(e, "Controller.control"), 3, "the saved settings were not read offline");
    const f0 = (await dump(e)).frame;
    await e.until((f) => window.pursuit.dump().frame > f, f0, "the game to run offline");
  });

  await step("a damaged save is moved aside and the game starts afresh", async () => {
    await e.eval(() => localStorage.setItem("pursuit.settings", "{not json"));
    await reload();
    await sceneIs(e, "MainMenu");
    const kept = await e.eval(() =>
      Object.keys(localStorage).filter((k) => k.startsWith("pursuit.settings.corrupt-")).map((k) => localStorage.getItem(k)));
    assert.deepEqual(kept, ["{not json"]);
    assert.equal(await get(e, "Controller.money"), 0);
  });

  await step("the page reports no errors", async () => {
    await collect();
    assert.deepEqual([...errors, ...e.errors()], []);
  });
}
