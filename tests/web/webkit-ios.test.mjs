// The iPhone's path through the page, in WebKit taken for an iPhone by its user
// agent: motion is asked for from inside a tap and only when tilt steering is
// chosen, a refusal leaves the buttons steering and says so, and iOS's readings
// (every axis the other way round) steer the same way as anyone else's.
//
// This desktop WebKit has no DeviceMotionEvent at all, so the test stands in
// for the phone's permission call as iOS offers it: DeviceMotionEvent
// .requestPermission(), which answers as the player does and records which
// event of the page it was called from.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { engines } from "./engines.mjs";
import * as h from "./harness.mjs";
import { chooseTilt, closeSettings, dismissNotice, get, level, sceneIs, stepper, steersBothWays, tap, walkToLevel1 } from "./scenario.mjs";

const iPhone = "Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1";

let server, engine;
after(async () => {
  await engine?.close();
  await server?.close();
});

// The permission call of iOS, answering `answer`; each call leaves the type of
// the event being handled when it was made (iOS grants only inside a gesture).
const offerPermission = (e, answer) => e.eval((a) => {
  window.__asked = [];
  window.DeviceMotionEvent = class DeviceMotionEvent extends Event {};
  window.DeviceMotionEvent.requestPermission = () => {
    window.__asked.push(window.event ? window.event.type : "outside any event");
    // A player takes a moment to answer the system's question.
    return new Promise((done) => setTimeout(() => done(a), 600));
  };
}, answer);
const asked = (e) => e.eval(() => window.__asked);
const gestures = ["mouseup", "touchend", "pointerup", "click", "keyup"];

test("WebKit as an iPhone: motion asked from a tap, iOS's axes steer", async (t) => {
  server = await h.serve();
  engine = await engines.WebKit({ userAgent: iPhone });
  const e = engine;
  const step = stepper(t, e);
  const errors = [];

  await step("a refusal leaves the buttons steering and says so", async () => {
    await e.open(server.url);
    await offerPermission(e, "denied");
    await sceneIs(e, "MainMenu");
    await dismissNotice(e);
    assert.deepEqual(await asked(e), [], "motion was asked for before tilt steering was chosen");
    await chooseTilt(e);
    await e.until(() => window.pursuit.get("Controller.control") === 1, null, "the buttons to steer again");
    const calls = await asked(e);
    assert.equal(calls.length, 1, `asked ${calls.length} times`);
    assert.ok(gestures.includes(calls[0]), `asked from ${calls[0]}, not from a tap`);
    assert.equal(await e.eval(() => !document.getElementById("notice").hidden), true, "no notice");
    assert.match(await e.eval(() => document.getElementById("notice-text").textContent), /tilt steering is off/);
  });

  await step("granted from a tap, iOS's readings steer the right way", async () => {
    errors.push(...(await e.eval(() => window.pursuit.errors())));
    await e.reload();
    await offerPermission(e, "granted");
    await sceneIs(e, "MainMenu");
    // Whether the refusal reached the store depends on how soon the player
    // answered it. Where tilt is still chosen the player's next tap asks,
    // whichever it is: here, opening the settings. Otherwise choosing tilt
    // again asks. The readings must start within the page's few seconds of
    // waiting for them after the grant, so nothing slow comes in between.
    const tiltKept = (await get(e, "Controller.control")) === 3;
    await dismissNotice(e);
    if (tiltKept) await tap(e, "Canvas/Button_Config");
    else await chooseTilt(e);
    await e.until(() => window.__asked.length === 1, null, "motion to be asked for");
    const calls = await asked(e);
    assert.ok(gestures.includes(calls[0]), `asked from ${calls[0]}, not from a tap`);
    // Granted: the phone's readings start, as iOS's signs have them.
    await e.sensor(level(true));
    if (tiltKept) await closeSettings(e);
    await walkToLevel1(e);
    assert.equal(await get(e, "Controller.control"), 3, "tilt steering was switched off");
    for (const angle of e.angles) await steersBothWays(e, angle, true);
  });

  await step("the page reports no errors", async () => {
    errors.push(...(await e.eval(() => window.pursuit.errors())));
    assert.deepEqual(errors, []);
  });
});
