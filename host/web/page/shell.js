// The page around the game: fits the 480 x 854 portrait canvas into the window (letterboxed,
// at the screen's pixel ratio up to 2, lowered while frames run late), plays in one tab of the
// page at a time (a second tab offers to take the game over), downloads the program and its
// pack with a loading bar and says in a sentence what stops it (index.html's words), forwards
// pointer, touch, key and visibility events to the game, plays its sounds through Web Audio
// (started on the first touch, as browsers require), offers fullscreen, asks once that the
// browser keep the page's storage, and registers the service worker that makes it playable
// offline. With ?watch=ID it plays back instead the game the rank server keeps for a leaderboard
// entry (GET /api/game/ID), with its own controls (pause, 1x/2x/4x/8x, jump to the end, also on
// Space, 1-4 and End): no input of the page reaches that game, and the watch neither takes the
// game's tab lock nor reads or writes the player's storage. Test hooks (window.pobbly) only
// with ?test in the address.
"use strict";

(function () {
  if (window.pobblyStopped) return;  // index.html has said why
  const DESIGN_W = 480, DESIGN_H = 854;
  const MAX_RATIO = 2;
  const canvas = document.getElementById("game");
  const loading = document.getElementById("loading");
  const fill = document.getElementById("fill");
  const fullscreenButton = document.getElementById("fullscreen");
  const params = new URLSearchParams(window.location.search);
  const testing = params.has("test");
  const watchId = params.get("watch");
  const words = window.pobblyWords;
  const assets = window.pobblyAssets;
  const problem = window.pobblyProblem;
  const reload = () => window.location.reload();

  // The drawing buffer's pixels per CSS pixel: the screen's, at most MAX_RATIO, and lowered by
  // the governor below while frames run late.
  const ratio = {
    cap: MAX_RATIO,
    current: 1,
    wanted() { return Math.max(1, Math.min(window.devicePixelRatio || 1, MAX_RATIO, this.cap)); },
  };

  // Sizes the canvas: the largest 480:854 box in the window, in CSS pixels, backed by `ratio`
  // device pixels each.
  function fit() {
    const ww = window.innerWidth, wh = window.innerHeight;
    let cssH = wh, cssW = cssH * DESIGN_W / DESIGN_H;
    if (cssW > ww) { cssW = ww; cssH = cssW * DESIGN_H / DESIGN_W; }
    cssW = Math.max(1, Math.floor(cssW));
    cssH = Math.max(1, Math.floor(cssH));
    ratio.current = ratio.wanted();
    canvas.style.width = cssW + "px";
    canvas.style.height = cssH + "px";
    canvas.width = Math.round(cssW * ratio.current);
    canvas.height = Math.round(cssH * ratio.current);
    canvas.style.visibility = "visible";
    placeFullscreenButton((ww - cssW) / 2, (wh - cssH) / 2, cssW);
    if (Module.calledRun && Module._pobbly_resize) Module._pobbly_resize(canvas.width, canvas.height);
  }

  // The fullscreen button goes beside the game when the window leaves a band of room (right of
  // it, else above it), and otherwise small over the middle of its top edge, where neither
  // screen has a control.
  function placeFullscreenButton(side, above, cssW) {
    const room = 48, s = fullscreenButton.style;
    fullscreenButton.classList.toggle("over", side < room && above < room);
    s.right = s.top = s.left = "";
    if (side >= room) {
      s.right = "8px";
      s.top = "8px";
    } else if (above >= room) {
      s.right = "8px";
      s.top = Math.round((above - 40) / 2) + "px";
    } else {
      s.left = Math.round(side + cssW / 2 - 13) + "px";
      s.top = Math.round(above + 1) + "px";
    }
  }

  // Frames that run late (a slow GPU, software GL, a phone's many pixels) lower the ratio a
  // step at a time, down to one pixel per CSS pixel: the median interval of the last 45 frames
  // above 25 ms (under 40 frames a second) takes a quarter off. The game's pace does not depend
  // on it (a slow frame runs the steps that are due); this keeps the frames coming.
  const governor = {
    intervals: [],
    last: null,
    frame(t) {
      if (this.last !== null) this.intervals.push(t - this.last);
      this.last = t;
      if (this.intervals.length < 45) return;
      const sorted = this.intervals.slice().sort((a, b) => a - b);
      this.intervals = [];
      if (sorted[sorted.length >> 1] > 25 && ratio.current > 1) {
        ratio.cap = Math.max(1, ratio.current * 0.75);
        console.log("pobbly: frames run late; drawing at " + ratio.cap.toFixed(2) + " pixels per CSS pixel");
        fit();
      }
    },
    reset() { this.intervals = []; this.last = null; },
  };

  // --- sound ---------------------------------------------------------------------------
  const audio = {
    context: null,
    buffers: new Map(),   // file -> Promise<AudioBuffer | null>
    effects: new Set(),   // playing effect sources
    effectsPaused: false,
    music: null,          // {file, loop, source, wanted, paused}
    start() {
      if (!this.context) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        this.context = new Context();
      }
      if (this.context.state === "suspended") this.context.resume();
      if (this.music && this.music.wanted && !this.music.paused && !this.music.source) this.startMusic();
    },
    running() { return this.context && this.context.state === "running"; },
    buffer(file) {
      if (!this.buffers.has(file)) {
        let promise;
        try {
          const bytes = Module.FS.readFile(file);
          promise = this.context.decodeAudioData(bytes.slice().buffer).catch(() => null);
        } catch (e) {
          promise = Promise.resolve(null);
        }
        this.buffers.set(file, promise);
      }
      return this.buffers.get(file);
    },
    playEffect(file) {
      if (!this.running() || this.effectsPaused) return;
      this.buffer(file).then((buf) => {
        if (!buf || this.effectsPaused) return;
        const source = this.context.createBufferSource();
        source.buffer = buf;
        source.connect(this.context.destination);
        source.onended = () => this.effects.delete(source);
        this.effects.add(source);
        source.start();
      });
    },
    pauseEffects() { this.effectsPaused = true; this.stopEffects(); },
    resumeEffects() { this.effectsPaused = false; },
    stopEffects() { for (const s of this.effects) { try { s.stop(); } catch (e) {} } this.effects.clear(); },
    playMusic(file, loop) {
      this.stopMusic();
      this.music = {file, loop: !!loop, source: null, wanted: true, paused: false};
      if (this.running()) this.startMusic();
    },
    startMusic() {
      const m = this.music;
      this.buffer(m.file).then((buf) => {
        if (!buf || this.music !== m || !m.wanted || m.paused || m.source) return;
        m.source = this.context.createBufferSource();
        m.source.buffer = buf;
        m.source.loop = m.loop;
        m.source.connect(this.context.destination);
        m.source.start();
      });
    },
    pauseMusic() {
      if (!this.music) return;
      this.music.paused = true;
      if (this.music.source) { try { this.music.source.stop(); } catch (e) {} this.music.source = null; }
    },
    resumeMusic() {
      if (!this.music || !this.music.wanted) return;
      this.music.paused = false;
      if (this.running() && !this.music.source) this.startMusic();
    },
    stopMusic() {
      if (this.music && this.music.source) { try { this.music.source.stop(); } catch (e) {} }
      this.music = null;
    },
  };

  // --- text entry ------------------------------------------------------------------------
  // An input laid over the focused field while the game asks for text: the browser's keyboard
  // and input method type into it, and its whole text goes back to the game after each change
  // (the game draws the field; the input itself stays invisible).
  const entry = document.createElement("input");
  entry.type = "text";
  entry.autocomplete = "off";
  entry.style.cssText = "position:absolute; display:none; opacity:0; border:0; padding:0; margin:0; " +
                        "background:transparent; color:transparent; caret-color:transparent; outline:none;";
  document.getElementById("stage").appendChild(entry);
  const textEntry = {
    show(text, placeholder, maxLength, left, top, width, height) {
      const r = canvas.getBoundingClientRect();
      entry.value = text;
      entry.placeholder = placeholder;
      if (maxLength > 0) entry.maxLength = maxLength; else entry.removeAttribute("maxlength");
      Object.assign(entry.style, {display: "block", left: (r.left + left) + "px", top: (r.top + top) + "px",
                                  width: width + "px", height: height + "px", fontSize: Math.max(12, height * 0.6) + "px"});
      entry.focus();
    },
    hide() {
      entry.style.display = "none";
      entry.blur();
      canvas.focus();
    },
  };
  entry.addEventListener("input", () => {
    if (running()) withText(entry.value, (p) => Module._pobbly_text_replace(p));
  });
  entry.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && !e.isComposing) { if (running()) Module._pobbly_text_return(); e.preventDefault(); }
    e.stopPropagation();  // Backspace edits the text here; it is not the back key
    if (e.key === "Escape" && running()) Module._pobbly_back();
  });
  function withText(text, fn) {
    const size = Module.lengthBytesUTF8(text) + 1, p = Module._malloc(size);
    Module.stringToUTF8(text, p, size);
    try { fn(p); } finally { Module._free(p); }
  }

  // --- input ---------------------------------------------------------------------------
  const MOUSE_DOWN = 0, MOUSE_MOVE = 1, MOUSE_UP = 2;
  const TOUCH_DOWN = 3, TOUCH_MOVE = 4, TOUCH_UP = 5, TOUCH_CANCEL = 6;
  const running = () => !!(window.Module && Module.calledRun && !game.handedOver);
  function send(kind, id, clientX, clientY) {
    if (!running() || watchId !== null) return;
    const r = canvas.getBoundingClientRect();
    Module._pobbly_pointer(kind, id, clientX - r.left, clientY - r.top);
  }
  function firstGesture() {
    audio.start();
    if (watchId === null) askToKeepStorage();
  }

  canvas.addEventListener("mousedown", (e) => {
    firstGesture();
    canvas.focus();
    if (e.button === 0) send(MOUSE_DOWN, 0, e.clientX, e.clientY);
    e.preventDefault();
  });
  // Moves and the release are followed outside the canvas, as a window's mouse capture does.
  window.addEventListener("mousemove", (e) => send(MOUSE_MOVE, 0, e.clientX, e.clientY));
  window.addEventListener("mouseup", (e) => { if (e.button === 0) send(MOUSE_UP, 0, e.clientX, e.clientY); });
  const touchKinds = {touchstart: TOUCH_DOWN, touchmove: TOUCH_MOVE, touchend: TOUCH_UP, touchcancel: TOUCH_CANCEL};
  for (const [name, kind] of Object.entries(touchKinds)) {
    canvas.addEventListener(name, (e) => {
      if (kind === TOUCH_DOWN) firstGesture();
      for (const t of e.changedTouches) send(kind, t.identifier, t.clientX, t.clientY);
      e.preventDefault();  // no mouse events made up from the touch
    }, {passive: false});
  }
  window.addEventListener("keydown", (e) => {
    // The watch's keys act wherever the focus is (a bar button the pointer last pressed too).
    if (watchId !== null) {
      if (watchControls.handles(e.key)) {
        firstGesture();
        if (!e.repeat) watchControls.key(e.key);
        e.preventDefault();
      }
      return;
    }
    if (e.target instanceof HTMLButtonElement) return;
    firstGesture();
    if ((e.key === "Escape" || e.key === "Backspace") && !e.repeat) {
      if (running()) Module._pobbly_back();
      e.preventDefault();
    }
  });
  // Hidden, or leaving (pagehide: closed, reloaded, gone elsewhere): the game pauses and keeps
  // the game in play, as the desktop does when its window closes.
  document.addEventListener("visibilitychange", () => {
    governor.reset();
    if (running()) Module._pobbly_visibility(document.visibilityState === "visible" ? 1 : 0);
  });
  window.addEventListener("pagehide", () => { if (running()) Module._pobbly_visibility(0); });
  window.addEventListener("resize", fit);

  // --- fullscreen ------------------------------------------------------------------------
  const root = document.documentElement;
  if (root.requestFullscreen && document.fullscreenEnabled !== false) {
    // Four corners pointing out, or in while fullscreen.
    const OUT = "M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5", IN = "M9 4v5H4M20 9h-5V4M15 20v-5h5M4 15h5v5";
    const label = () => {
      const on = !!document.fullscreenElement;
      document.getElementById("fullscreen-icon").setAttribute("d", on ? IN : OUT);
      fullscreenButton.title = on ? words.windowed : words.fullscreen;
      fullscreenButton.setAttribute("aria-label", fullscreenButton.title);
    };
    fullscreenButton.addEventListener("click", () => {
      firstGesture();
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else root.requestFullscreen({navigationUI: "hide"}).catch(() => {});
      canvas.focus();
    });
    document.addEventListener("fullscreenchange", label);
    label();
    fullscreenButton.hidden = false;
  }

  // The browser may clear a site's storage under pressure; asked once (at the first gesture,
  // when a browser that asks the player can do so politely) to keep the game's.
  function askToKeepStorage() {
    const item = "pobbly.persist-asked";
    try {
      if (!navigator.storage || !navigator.storage.persist || window.localStorage.getItem(item)) return;
      window.localStorage.setItem(item, "1");
    } catch (e) {
      return;
    }
    navigator.storage.persist().then((kept) => console.log("pobbly: storage " + (kept ? "kept" : "may be cleared")),
                                     () => {});
  }

  // --- watching a game ---------------------------------------------------------------------
  // The bar under the game: pause and go on, the four speeds, the jump to the end, and a line
  // with the time played or, at the end, the final score beside the entry's. It follows the
  // watch's state a few times a second.
  const watchControls = {
    bar: document.getElementById("watch"),
    text: document.getElementById("watch-text"),
    pause: document.getElementById("watch-pause"),
    toEnd: document.getElementById("watch-end"),
    speeds: Array.from(document.querySelectorAll("#watch [data-speed]")),
    control(what, value) { if (running()) Module._pobbly_watch_control(what, value || 0); this.update(); canvas.focus(); },
    state() { return JSON.parse(Module.UTF8ToString(Module._pobbly_watch_state()) || "null"); },
    show() {
      this.pause.addEventListener("click", () => { firstGesture(); this.control(0); });
      this.toEnd.addEventListener("click", () => { firstGesture(); this.control(2); });
      for (const b of this.speeds) b.addEventListener("click", () => { firstGesture(); this.control(1, Number(b.dataset.speed)); });
      this.bar.hidden = false;
      this.update();
      setInterval(() => this.update(), 250);
    },
    speedKeys: {"1": 1, "2": 2, "3": 4, "4": 8},
    handles(key) { return key in this.speedKeys || key === " " || key === "End"; },
    key(key) {
      if (key in this.speedKeys) this.control(1, this.speedKeys[key]);
      else if (key === " ") this.control(0);
      else if (key === "End") this.control(2);
    },
    update() {
      if (!running()) return;
      const s = this.state();
      if (!s) return;
      const clock = (frames) => { const t = Math.floor(frames / 60); return Math.floor(t / 60) + ":" + String(t % 60).padStart(2, "0"); };
      this.pause.textContent = s.paused ? words.watchPlay : words.watchPause;
      this.toEnd.textContent = words.watchEnd;
      this.pause.setAttribute("aria-pressed", String(s.paused));
      for (const b of this.speeds) b.setAttribute("aria-pressed", String(Number(b.dataset.speed) === s.speed));
      this.toEnd.disabled = s.finished || s.jumping;
      this.text.textContent = s.finished
        ? words.watchScores.replace("%1", s.finalScore === null ? "-" : s.finalScore).replace("%2", s.proofScore)
        : clock(s.frame) + " / " + clock(s.frames);
      this.bar.dataset.finished = String(s.finished);
    },
  };

  // --- one tab at a time ----------------------------------------------------------------
  // The game's lock (Web Locks) is held by the tab that plays. A second tab says the game is
  // open in another tab and offers to take it over: it asks the holder (BroadcastChannel) to
  // hand the game over, which keeps the game in play, writes and lets go of the store and
  // stops, then waits for the lock (and takes it by force if the holder does not answer).
  const LOCK = "pobbly.game", TAKE_OVER = "pobbly.take-over";
  const channel = window.BroadcastChannel ? new BroadcastChannel("pobbly.game") : null;
  const game = {
    release: null,      // lets go of the held lock
    handedOver: false,
    started: false,
  };
  function hold(then) {
    return new Promise((resolve) => { game.release = resolve; then(); });
  }
  function handOver() {
    if (game.handedOver) return;
    game.handedOver = true;
    if (window.Module && Module.calledRun && Module._pobbly_hand_over) Module._pobbly_hand_over();
    if (game.release) game.release();
    game.release = null;
    loading.hidden = true;
    problem("moved", {label: words.playHere, run: () => {
      try { window.sessionStorage.setItem(TAKE_OVER, "1"); } catch (e) {}
      reload();
    }});
  }
  if (channel) channel.onmessage = (e) => { if (e.data === "take-over" && game.release) handOver(); };
  function takeOver() {
    document.getElementById("problem").hidden = true;
    loading.hidden = false;
    if (channel) channel.postMessage("take-over");
    let got = false;
    const granted = () => { got = true; return hold(load); };
    navigator.locks.request(LOCK, () => (got ? undefined : granted())).catch(handOver);
    setTimeout(() => {
      if (!got) navigator.locks.request(LOCK, {steal: true}, () => (got ? undefined : granted())).catch(handOver);
    }, 4000);
  }
  function claim() {
    // Watching writes nothing and leaves the game to whichever tab plays it.
    if (!navigator.locks || watchId !== null) return load();
    let asked = false;
    try { asked = window.sessionStorage.getItem(TAKE_OVER) === "1"; window.sessionStorage.removeItem(TAKE_OVER); } catch (e) {}
    if (asked) return takeOver();
    navigator.locks.request(LOCK, {ifAvailable: true}, (lock) => {
      if (lock) return hold(load);
      problem("elsewhere", {label: words.playHere, run: takeOver});
      return undefined;
    }).catch(handOver);  // taken by force: this tab stops
  }

  // --- loading ---------------------------------------------------------------------------
  // The program's WebAssembly and its pack, fetched here rather than by pobbly.js so that a cut
  // or failed download is told (with a retry) instead of hanging, and checked against the hash
  // in their names; the loading bar counts their bytes.
  const failedDownload = (why) => {
    console.warn("pobbly: download failed: " + why);
    problem("download", {label: words.retry, run: reload});
  };
  async function download(name, onBytes) {
    const served = assets.files[name];
    const response = await fetch(served);
    if (!response.ok) throw new Error(served + ": HTTP " + response.status);
    let bytes;
    if (response.body && response.body.getReader) {
      const reader = response.body.getReader(), parts = [];
      let got = 0;
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        parts.push(value);
        got += value.length;
        onBytes(value.length);
      }
      bytes = new Uint8Array(got);
      let at = 0;
      for (const p of parts) { bytes.set(p, at); at += p.length; }
    } else {
      bytes = new Uint8Array(await response.arrayBuffer());
      onBytes(bytes.length);
    }
    if (bytes.length !== assets.sizes[name]) throw new Error(served + ": " + bytes.length + " of " + assets.sizes[name] + " bytes");
    if (window.crypto && crypto.subtle) {
      const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
      const hex = Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("").slice(0, assets.hashDigits);
      if (!served.includes("." + hex + ".")) throw new Error(served + ": the bytes are not the build's");
    }
    return bytes;
  }
  // The game to watch, as the rank server keeps it: its bytes and the version of the game that
  // verified it. A refusal says its sentence: no such game (404), or none to be had now.
  async function fetchWatched() {
    const refuse = (kind, action) => Object.assign(new Error(kind), {watchProblem: kind, action});
    let response;
    try {
      response = await fetch("/api/game/" + encodeURIComponent(watchId));
    } catch (e) {
      console.warn("pobbly: the game to watch did not download: " + e);
      throw refuse("watchFailed", {label: words.retry, run: reload});
    }
    if (response.status === 404) throw refuse("noGame");
    if (!response.ok) {
      console.warn("pobbly: the game to watch: HTTP " + response.status);
      throw refuse("watchFailed", {label: words.retry, run: reload});
    }
    return {bytes: new Uint8Array(await response.arrayBuffer()), version: response.headers.get("X-Pobbly-Game-Version")};
  }

  async function load() {
    if (game.started || game.handedOver) return;
    game.started = true;
    const probe = document.createElement("canvas");
    if (!(probe.getContext("webgl") || probe.getContext("experimental-webgl"))) {
      return problem("webgl", {label: words.retry, run: reload});
    }
    const total = assets.sizes["pobbly.wasm"] + assets.sizes["pobbly.data"];
    let received = 0;
    const progress = (n) => { received += n; fill.style.width = (100 * Math.min(1, received / total)).toFixed(1) + "%"; };
    let wasm, data, watched;
    try {
      [wasm, data, watched] = await Promise.all([download("pobbly.wasm", progress), download("pobbly.data", progress),
                                                 watchId === null ? null : fetchWatched()]);
    } catch (e) {
      if (e && e.watchProblem) return problem(e.watchProblem, e.action);
      return failedDownload(e && e.message ? e.message : String(e));
    }
    if (game.handedOver) return;
    if (watched) {
      args.push("--watch");
      if (watched.version !== null) args.push("--watch-version=" + watched.version);
      Module.preRun.push(() => Module.FS.writeFile("/watch.proof", watched.bytes));
    }
    Module.wasmBinary = wasm;
    Module.getPreloadedPackage = () => data.buffer;
    const script = document.createElement("script");
    script.src = assets.script;
    script.onerror = () => failedDownload(assets.script);
    document.body.appendChild(script);
  }

  // --- the module ------------------------------------------------------------------------
  let firstFrameAt = null, cannotRun = false;
  const args = [];
  if (params.has("clock")) args.push("--clock=" + params.get("clock"));
  if (params.has("frames")) args.push("--frames=" + params.get("frames"));
  if (params.has("verbose")) args.push("--verbose");
  window.Module = {
    canvas,
    pobblyAudio: audio,
    pobblyTextEntry: textEntry,
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    locateFile: (name) => assets.files[name] || name,
    preRun: [fit],
    onRuntimeInitialized() {
      fill.style.width = "100%";
    },
    // The game to watch is one this build cannot play: the game's sentence says why.
    pobblyCannotWatch(why) {
      cannotRun = true;
      problem("unplayable", null, why);
    },
    // main found no way to run the game (no WebGL context on the canvas, a failed launch).
    pobblyCannotRun(kind) {
      cannotRun = true;
      problem(kind, {label: kind === "webgl" ? words.retry : words.reload, run: reload});
    },
    postRun: [() => {
      if (cannotRun) return;
      // Handed over while the program started: it stops before its first step.
      if (game.handedOver) return Module._pobbly_hand_over();
      fit();
      const wait = () => {
        if (game.handedOver) return;
        if (Module._pobbly_frames_drawn() > 0) {
          firstFrameAt = performance.now();
          loading.hidden = true;
          if (watchId !== null) watchControls.show();
          if (testing) window.pobblyReady = true;
          const watch = (t) => { governor.frame(t); if (!game.handedOver) requestAnimationFrame(watch); };
          requestAnimationFrame(watch);
        } else {
          requestAnimationFrame(wait);
        }
      };
      wait();
    }],
    onAbort(what) {
      // The details are for the console; the player reads a sentence.
      console.warn("pobbly: stopped: " + what);
      problem("crashed", {label: words.reload, run: reload});
    },
  };

  // For tests and measurements, with ?test: the first drawn frame's time, the world's state,
  // the steps and frames so far and the drawing's pixel ratio.
  if (testing) {
    window.pobbly = {
      firstFrameAt: () => firstFrameAt,
      state: () => JSON.parse(Module.UTF8ToString(Module._pobbly_state())),
      stepsRun: () => Module._pobbly_steps_run(),
      framesDrawn: () => Module._pobbly_frames_drawn(),
      frameCost: () => Module._pobbly_frame_cost(),
      pixelRatio: () => ratio.current,
      watch: () => JSON.parse(Module.UTF8ToString(Module._pobbly_watch_state()) || "null"),
    };
  }

  // The service worker: from the second visit on, the page comes from it, network or not.
  if ("serviceWorker" in navigator && window.isSecureContext) {
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("sw.js").catch((e) => console.warn("pobbly: no offline copy: " + e));
    });
  }

  claim();
})();
