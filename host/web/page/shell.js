// The page around the game: fits the 480 x 854 portrait canvas into the window (letterboxed,
// at the screen's pixel ratio so it stays crisp), shows a loading bar while the pack downloads,
// forwards pointer, touch, key and visibility events to the game, and plays its sounds through
// Web Audio, started on the first touch as browsers require.
"use strict";

(function () {
  const DESIGN_W = 480, DESIGN_H = 854;
  const canvas = document.getElementById("game");
  const loading = document.getElementById("loading");
  const fill = document.getElementById("fill");
  const status = document.getElementById("status");
  const params = new URLSearchParams(window.location.search);

  // Sizes the canvas: the largest 480:854 box in the window, in CSS pixels, backed by as many
  // device pixels as the screen has.
  function fit() {
    const ww = window.innerWidth, wh = window.innerHeight;
    let cssH = wh, cssW = cssH * DESIGN_W / DESIGN_H;
    if (cssW > ww) { cssW = ww; cssH = cssW * DESIGN_H / DESIGN_W; }
    cssW = Math.max(1, Math.floor(cssW));
    cssH = Math.max(1, Math.floor(cssH));
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = cssW + "px";
    canvas.style.height = cssH + "px";
    canvas.width = Math.round(cssW * ratio);
    canvas.height = Math.round(cssH * ratio);
    if (Module.calledRun && Module._pobbly_resize) Module._pobbly_resize(canvas.width, canvas.height);
  }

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
    if (Module.calledRun) withText(entry.value, (p) => Module._pobbly_text_replace(p));
  });
  entry.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && !e.isComposing) { if (Module.calledRun) Module._pobbly_text_return(); e.preventDefault(); }
    e.stopPropagation();  // Backspace edits the text here; it is not the back key
    if (e.key === "Escape" && Module.calledRun) Module._pobbly_back();
  });
  function withText(text, fn) {
    const size = Module.lengthBytesUTF8(text) + 1, p = Module._malloc(size);
    Module.stringToUTF8(text, p, size);
    try { fn(p); } finally { Module._free(p); }
  }

  // --- input ---------------------------------------------------------------------------
  const MOUSE_DOWN = 0, MOUSE_MOVE = 1, MOUSE_UP = 2;
  const TOUCH_DOWN = 3, TOUCH_MOVE = 4, TOUCH_UP = 5, TOUCH_CANCEL = 6;
  function send(kind, id, clientX, clientY) {
    if (!Module.calledRun) return;
    const r = canvas.getBoundingClientRect();
    Module._pobbly_pointer(kind, id, clientX - r.left, clientY - r.top);
  }
  function firstGesture() { audio.start(); }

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
    firstGesture();
    if ((e.key === "Escape" || e.key === "Backspace") && !e.repeat) {
      if (Module.calledRun) Module._pobbly_back();
      e.preventDefault();
    }
  });
  document.addEventListener("visibilitychange", () => {
    if (Module.calledRun) Module._pobbly_visibility(document.visibilityState === "visible" ? 1 : 0);
  });
  window.addEventListener("pagehide", () => { if (Module.calledRun) Module._pobbly_visibility(0); });
  window.addEventListener("resize", fit);

  // --- the module ------------------------------------------------------------------------
  let firstFrameAt = null;
  window.Module = {
    canvas,
    pobblyAudio: audio,
    pobblyTextEntry: textEntry,
    // ?clock=SECONDS fixes the first board; &frames=N stops the game after N steps.
    arguments: params.has("clock") ? [params.get("clock")].concat(params.has("frames") ? [params.get("frames")] : []) : [],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus(text) {
      // "Downloading data... (done/total)" while the pack comes in.
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
      if (m) fill.style.width = (100 * Number(m[1]) / Number(m[2])).toFixed(1) + "%";
    },
    preRun: [fit],
    onRuntimeInitialized() {
      fill.style.width = "100%";
    },
    postRun: [() => {
      fit();
      const wait = () => {
        if (Module._pobbly_frames_drawn() > 0) {
          firstFrameAt = performance.now();
          loading.style.display = "none";
          window.pobblyReady = true;
        } else {
          requestAnimationFrame(wait);
        }
      };
      wait();
    }],
    onAbort(what) {
      loading.classList.add("failed");
      status.textContent = "无法启动: " + what;
    },
  };

  // For tests and measurements: the first drawn frame's time, the world's state, and frame
  // times from requestAnimationFrame.
  window.pobbly = {
    firstFrameAt: () => firstFrameAt,
    state: () => JSON.parse(Module.UTF8ToString(Module._pobbly_state())),
    stepsRun: () => Module._pobbly_steps_run(),
    framesDrawn: () => Module._pobbly_frames_drawn(),
    frameCost: () => Module._pobbly_frame_cost(),
  };
})();
