// The page around the game: it turns the browser's events into the game's calls
// (web.cpp's exports), looks after what only a page can do (fullscreen, the
// screen kept awake, the motion permission, the back gesture, the "turn your
// phone" cover) and offers window.pursuit, the hook for tests and bug reports.
"use strict";
(function () {
  var canvas = document.getElementById("canvas");
  // What went wrong in the page, for bug reports and tests: uncaught errors,
  // refused promises nobody handled, and the game's runtime stopping.
  var errors = [];
  window.addEventListener("error", function (e) { errors.push(String(e.message || e.type)); });
  window.addEventListener("unhandledrejection", function (e) { errors.push("unhandled rejection: " + String(e.reason)); });
  // The device's language tag, read here once: the game is handed the same tag
  // (web.cpp asks pursuitPage.deviceLanguage) and the page's own texts follow
  // the game's rule for it: English only for an English device, Portuguese for
  // every other language (game/state/controller.cpp, language_for).
  var deviceLanguage = (navigator.languages && navigator.languages[0]) || navigator.language || "en";
  var english = /^(en([-_].*)?|english)$/i.test(deviceLanguage);
  var words = english
    ? {
        turn: "Turn your phone",
        noMotion: "This browser gives no motion from the phone: tilt steering is off, and the buttons steer.",
        noStorage: "This browser keeps no progress (private mode or full storage): it lasts until the page is closed.",
        noWebGL: "This browser cannot draw the game: it gives no WebGL 2.",
        noWebGLTry: "Try turning on hardware acceleration (graphics) in the browser's settings, updating the browser, or opening the game in another up-to-date browser.",
        storageFull: "The browser's storage is full: progress from now on lasts until the page is closed, unless room is freed.",
        otherPage: "The game is open in another tab: this one plays on but saves nothing, so it cannot overwrite that tab's progress.",
        saveDropped: "A damaged save had no room to be set aside and was removed; the game starts afresh and saves again.",
      }
    : {
        turn: "Vire o telefone",
        noMotion: "Este navegador não dá o movimento do telefone: a direção por inclinação está desligada e os botões dirigem.",
        noStorage: "Este navegador não guarda o progresso (modo privado ou armazenamento cheio): ele vale só até fechar a página.",
        noWebGL: "Este navegador não consegue desenhar o jogo: ele não oferece WebGL 2.",
        noWebGLTry: "Tente ligar a aceleração de hardware (gráficos) nas configurações do navegador, atualizar o navegador ou abrir o jogo em outro navegador atualizado.",
        storageFull: "O armazenamento do navegador está cheio: o progresso de agora em diante vale só até fechar a página, a não ser que se libere espaço.",
        otherPage: "O jogo está aberto em outra aba: esta continua, mas não guarda nada, para não sobrescrever o progresso daquela.",
        saveDropped: "Um progresso danificado não cabia para ser guardado à parte e foi apagado; o jogo recomeça e volta a guardar.",
      };
  document.documentElement.lang = english ? "en" : "pt";
  document.getElementById("turn-text").textContent = words.turn;

  // ---- one page saves at a time ----
  // The first page of the game to open holds this lock while it lives; another
  // page plays without saving, so an older page can never write its progress
  // over a newer one's. Where there are no locks, the first page to save wins:
  // a page that sees another save the game's items stops saving.
  var saves = "asking";  // "asking", "mine", "other's"
  var savedElsewhere = false;
  try {
    if (navigator.locks && navigator.locks.request) {
      navigator.locks.request("pursuit.saves", { ifAvailable: true }, function (lock) {
        if (!lock) {
          saves = "other's";
          notice("otherPage", words.otherPage);
          return;
        }
        saves = "mine";
        return new Promise(function () {});  // held until the page goes
      }).catch(function () { saves = "none"; });
    } else {
      saves = "none";
    }
  } catch (e) { saves = "none"; }
  window.addEventListener("storage", function (e) {
    if (e.key === "pursuit.settings" || e.key === "pursuit.leaderboard") savedElsewhere = true;
  });

  var ready = false;
  // iOS reads motion with every axis the other way round (platform/input/tilt.hpp).
  // Every browser there is WebKit on an Apple touch device; asking for the motion
  // permission tells nothing, since Chromium offers that call too.
  var ios = /iPad|iPhone|iPod/.test(navigator.userAgent) ||
    (navigator.platform === "MacIntel" && navigator.maxTouchPoints > 1);

  var scene = new URLSearchParams(location.search).get("scene");
  var Module = (window.Module = {
    canvas: canvas,
    arguments: scene && /^[A-Za-z0-9_]{1,64}$/.test(scene) ? ["--start", scene] : [],
    // The build names the game's files by their content (web-site.mjs).
    locateFile: function (name) { return (window.pursuitFiles && window.pursuitFiles[name]) || name; },
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    onAbort: function (what) { errors.push("the game stopped: " + String(what)); },
    onRuntimeInitialized: function () {
      ready = true;
      sendSafeArea();
      sendAttention();
    },
  });

  function call(name, ret, types, args) {
    return ready ? Module.ccall(name, ret, types, args) : undefined;
  }

  // ---- what the game tells the page ----
  window.pursuitPage = {
    deviceLanguage: deviceLanguage,
    firstFrame: function () {
      performance.mark("first-frame");
      document.getElementById("loading").hidden = true;
      if (!storageWorks()) notice("storage", words.noStorage);
      registerWorker();
    },
    // The game found no WebGL 2 context: without it nothing can be drawn, so the
    // cover stays and says why, and what the player can try.
    cannotDraw: function () {
      var cover = document.getElementById("loading");
      var why = document.createElement("p");
      why.id = "cannot-draw";
      why.className = "cover-message";
      why.textContent = words.noWebGL;
      var hint = document.createElement("p");
      hint.className = "cover-hint";
      hint.textContent = words.noWebGLTry;
      cover.appendChild(why);
      cover.appendChild(hint);
      cover.hidden = false;
    },
    otherPageSaves: function () {
      return saves === "other's" || (saves !== "mine" && savedElsewhere);
    },
    storageNotice: function (kind) {
      if (words[kind]) notice(kind, words[kind]);
    },
    // A level began or ended: the screen's wake lock follows.
    levelChanged: function () { keepAwake(); },
  };

  // ---- a notice, each kind once a page load ----
  var told = {};
  function notice(kind, text) {
    if (told[kind]) return;
    told[kind] = true;
    document.getElementById("notice-text").textContent = text;
    document.getElementById("notice").hidden = false;
  }
  document.getElementById("notice-ok").addEventListener("click", function () {
    document.getElementById("notice").hidden = true;
  });

  function storageWorks() {
    try {
      var k = "pursuit.probe";
      window.localStorage.setItem(k, "1");
      window.localStorage.removeItem(k);
      return true;
    } catch (e) {
      return false;
    }
  }

  // ---- touches: each finger is its own pointer (ids from 1; the mouse is 0) ----
  function at(e) {
    var r = canvas.getBoundingClientRect();
    return [e.clientX - r.left, e.clientY - r.top];
  }
  function touches(phase) {
    return function (e) {
      e.preventDefault();
      for (var i = 0; i < e.changedTouches.length; i++) {
        var t = e.changedTouches[i], p = at(t);
        call("pursuit_pointer", null, ["number", "number", "number", "number"], [t.identifier + 1, phase, p[0], p[1]]);
      }
      if (phase === 2) gesture();
    };
  }
  var opts = { passive: false };
  canvas.addEventListener("touchstart", touches(0), opts);
  canvas.addEventListener("touchmove", touches(1), opts);
  canvas.addEventListener("touchend", touches(2), opts);
  canvas.addEventListener("touchcancel", touches(3), opts);

  var mouseDown = false;
  canvas.addEventListener("mousedown", function (e) {
    if (e.button !== 0) return;
    mouseDown = true;
    var p = at(e);
    call("pursuit_pointer", null, ["number", "number", "number", "number"], [0, 0, p[0], p[1]]);
  });
  window.addEventListener("mousemove", function (e) {
    var p = at(e);
    if (mouseDown) call("pursuit_pointer", null, ["number", "number", "number", "number"], [0, 1, p[0], p[1]]);
  });
  window.addEventListener("mouseup", function (e) {
    if (e.button !== 0 || !mouseDown) return;
    mouseDown = false;
    var p = at(e);
    call("pursuit_pointer", null, ["number", "number", "number", "number"], [0, 2, p[0], p[1]]);
    gesture();
  });
  ["contextmenu", "selectstart", "dragstart", "gesturestart"].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); });
  });
  // A double tap or a pinch must not zoom the page.
  document.addEventListener("touchmove", function (e) { if (e.touches.length > 1) e.preventDefault(); }, opts);

  // ---- keys: the desktop's ----
  function key(down) {
    return function (e) {
      if (e.repeat && down) { e.preventDefault(); return; }
      var used = call("pursuit_key", "number", ["string", "number"], [e.key, down ? 1 : 0]);
      if (used) e.preventDefault();
      if (!down) gesture();
    };
  }
  window.addEventListener("keydown", key(true));
  window.addEventListener("keyup", key(false));
  window.addEventListener("pointerup", function () { gesture(); });

  // ---- the first gesture: sound, fullscreen, the landscape lock, motion ----
  var firstGestureDone = false;
  function gesture() {
    call("pursuit_audio_unlock", null, [], []);
    askMotion(false);
    if (firstGestureDone) return;
    firstGestureDone = true;
    var el = document.documentElement;
    var full = el.requestFullscreen || el.webkitRequestFullscreen;
    // iPhone Safari has no element fullscreen; refusals change nothing.
    if (full && !document.fullscreenElement) {
      try {
        var p = full.call(el, { navigationUI: "hide" });
        if (p && p.then) {
          p.then(function () {
            if (screen.orientation && screen.orientation.lock) screen.orientation.lock("landscape").catch(function () {});
          }, function () {});
        }
      } catch (e) {}
    }
  }

  // ---- tilt ----
  var motionSeen = false, motionAsked = false, motionWatch = 0;
  function angle() {
    if (screen.orientation && typeof screen.orientation.angle === "number") return screen.orientation.angle;
    return typeof window.orientation === "number" ? window.orientation : 0;
  }
  window.addEventListener("devicemotion", function (e) {
    var a = e.accelerationIncludingGravity;
    if (!a || a.x === null || a.y === null || a.z === null) return;
    if (call("pursuit_motion", "number", ["number", "number", "number", "number", "number"],
      [a.x, a.y, a.z, angle(), ios ? 1 : 0])) motionSeen = true;
  });
  function tiltChosen() {
    return call("pursuit_get", "string", ["string"], ["Controller.control"]) === "3";
  }
  // Called from a gesture: iOS grants motion only from inside one, and only
  // asks when tilt steering is chosen. Without motion the buttons steer instead.
  function askMotion() {
    if (!ready || motionSeen || !tiltChosen()) return;
    if (!window.isSecureContext) return noMotion();
    if (!motionAsked && typeof DeviceMotionEvent !== "undefined" && DeviceMotionEvent.requestPermission) {
      motionAsked = true;
      DeviceMotionEvent.requestPermission().then(function (state) {
        if (state !== "granted") noMotion(); else watchMotion();
      }, noMotion);
      return;
    }
    motionAsked = true;
    watchMotion();
  }
  function watchMotion() {
    if (motionWatch) return;
    motionWatch = setTimeout(function () { if (!motionSeen) noMotion(); }, 3000);
  }
  function noMotion() {
    if (motionSeen) return;
    call("pursuit_set", "string", ["string", "string"], ["Controller.control", "1"]);
    notice("motion", words.noMotion);
  }

  // ---- the page hidden, or the phone upright ----
  var wakeLock = null;
  function upright() { return window.innerHeight > window.innerWidth; }
  function sendAttention() {
    var present = document.visibilityState === "visible" && !upright();
    document.getElementById("turn").hidden = !upright();
    call("pursuit_attention", null, ["number"], [present ? 1 : 0]);
    keepAwake();
  }
  document.addEventListener("visibilitychange", sendAttention);
  window.addEventListener("resize", function () { sendSafeArea(); sendAttention(); });
  window.addEventListener("orientationchange", function () { sendSafeArea(); sendAttention(); });

  // While a level is played the screen stays on: a player steering by tilt
  // touches nothing for a minute. The lock goes when the page is hidden and is
  // asked for again when it returns.
  function keepAwake() {
    if (!ready || !navigator.wakeLock) return;
    var want = document.visibilityState === "visible" && call("pursuit_in_level", "number", [], []) === 1;
    if (want && !wakeLock) {
      wakeLock = "asking";
      navigator.wakeLock.request("screen").then(function (l) {
        wakeLock = l;
        l.addEventListener("release", function () { if (wakeLock === l) wakeLock = null; });
      }, function () { wakeLock = null; });
    } else if (!want && wakeLock && wakeLock !== "asking") {
      var l = wakeLock;
      wakeLock = null;
      l.release().catch(function () {});
    }
  }

  // ---- safe-area insets ----
  function sendSafeArea() {
    var s = getComputedStyle(document.getElementById("safe-probe"));
    call("pursuit_safe_area", null, ["number", "number", "number", "number"],
      [parseFloat(s.paddingTop) || 0, parseFloat(s.paddingRight) || 0, parseFloat(s.paddingBottom) || 0,
       parseFloat(s.paddingLeft) || 0]);
  }

  // ---- the back gesture is the game's Back key ----
  // A history entry of our own takes the back gesture; it is put back each time.
  history.replaceState({ pursuit: "base" }, "");
  history.pushState({ pursuit: "game" }, "");
  window.addEventListener("popstate", function () {
    call("pursuit_back", null, [], []);
    history.pushState({ pursuit: "game" }, "");
  });

  // ---- the offline copy: a service worker, where the page is a secure one ----
  // Registered once the first frame is drawn: by then the page has downloaded the
  // game's script, wasm and data, so the worker's install finds them in the
  // browser's HTTP cache instead of downloading them a second time.
  function registerWorker() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext || !window.pursuitFiles) return;
    navigator.serviceWorker.register("sw.js").catch(function (e) { console.warn("no offline copy: " + e); });
  }

  // ---- window.pursuit: for tests and bug reports ----
  window.pursuit = {
    ready: function () { return ready; },
    errors: function () { return errors.slice(); },
    // The simulator's dump of the game's state; `true`: as its text, to the byte.
    dump: function (text) {
      var t = call("pursuit_dump", "string", [], []) || "{}";
      return text ? t : JSON.parse(t);
    },
    // The run so far as a replay file (pursuit-sim --replay FILE plays it to the
    // same dump): downloaded, and returned; `false` only returns it.
    replay: function (download) {
      var text = call("pursuit_replay", "string", [], []) || "";
      if (download !== false) {
        var a = document.createElement("a");
        a.href = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
        a.download = "pursuit-last-mission.replay";
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(function () { URL.revokeObjectURL(a.href); }, 1000);
      }
      return text;
    },
    layout: function () { return JSON.parse(call("pursuit_layout", "string", [], []) || "[]"); },
    set: function (field, value) {
      var why = call("pursuit_set", "string", ["string", "string"], [field, JSON.stringify(value)]);
      if (why) throw new Error(why);
    },
    get: function (field) { return JSON.parse(call("pursuit_get", "string", ["string"], [field]) || "null"); },
    audio: function () { return call("pursuit_audio_state", "string", [], []); },
    // The CPU milliseconds of each frame since the last call.
    frameTimes: function () { return JSON.parse(call("pursuit_frame_times", "string", [], []) || "[]"); },
  };
})();
