// Figures of the browser build in Debian's chromium (SwiftShader WebGL), served as scripts/web
// serves it: the bytes of a first load on the wire, the time to the first drawn frame, and, on a
// phone's viewport (390 x 844 CSS pixels) at each screen pixel ratio asked for, a real game
// (new game pressed, the largest group popped whenever the board is still) while it runs: the
// frames drawn per second, the game's steps per second (60 when it keeps real time), the
// slowest frames (intervals between animation frames) and the pixel ratio it drew at.
//   node tests/web/measure.mjs [SECONDS [RATIO ...]]     (default: 20 s at ratios 1 and 3)
// It needs the built page (scripts/web --build-only), a pobbly-rankd (POBBLY_RANKD, else
// build/debug/server/pobbly-rankd) and the npm packages of tests/web (scripts/bootstrap
// installs them; or npm ci in tests/web).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {chromium} from "playwright-core";
import {relay, startScriptsWeb} from "./local_server.mjs";

const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const seconds = Number(process.argv[2] || 20);
const ratios = process.argv.length > 3 ? process.argv.slice(3).map(Number) : [1, 3];
const rankd = process.env.POBBLY_RANKD || path.join(repo, "build/debug/server/pobbly-rankd");
const PLAYING = 2, SUPER = 4, SHOP_OPEN = 7;

const web = await startScriptsWeb({rankd});
const args = ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await chromium.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args});

// The largest group of two or more unboxed tiles as the design point of one of its cells, or
// null while tiles fall or the game does not run.
function target() {
  const b = window.pobbly.state().board;
  if (!b || (b.gameState !== 2 && b.gameState !== 4) || b.fallingCount !== 0) return null;
  const rows = b.rows, h = rows.length, w = rows[0].length, seen = new Set();
  let best = null;
  for (let r = 0; r < h; r++) for (let c = 0; c < w; c++) {
    const k = rows[h - 1 - r][c];
    if (!/[0-9]/.test(k) || seen.has(c + "," + r)) continue;
    const stack = [[c, r]], cells = [];
    seen.add(c + "," + r);
    while (stack.length) {
      const [x, y] = stack.pop();
      cells.push([x, y]);
      for (const [nx, ny] of [[x + 1, y], [x - 1, y], [x, y + 1], [x, y - 1]])
        if (nx >= 0 && ny >= 0 && nx < w && ny < h && !seen.has(nx + "," + ny) && rows[h - 1 - ny][nx] === k) {
          seen.add(nx + "," + ny);
          stack.push([nx, ny]);
        }
    }
    if (cells.length >= 2 && (!best || cells.length > best.length)) best = cells;
  }
  return best && {x: 55 + 53 * best[0][0], y: 257 + 53 * best[0][1]};
}

async function measure(ratio) {
  const wire = await relay(web.url);
  const context = await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: ratio,
                                            isMobile: ratio > 1, hasTouch: ratio > 1});
  await context.addInitScript(() => {
    if (window.localStorage.getItem("pobbly.settings") === null)
      window.localStorage.setItem("pobbly.settings", JSON.stringify({jiaocheng: {i: 20}}));
  });
  const page = await context.newPage();
  await page.goto(wire.url + "?test&clock=1700000000");
  await page.waitForFunction(() => window.pobblyReady === true, null, {timeout: 120000});
  const firstFrameMs = await page.evaluate(() => window.pobbly.firstFrameAt());
  const loadBytes = wire.stats.bytesToBrowser;
  const box = await page.locator("#game").boundingBox();
  const click = async (p) => {
    const x = box.x + p.x * box.width / 480, y = box.y + (854 - p.y) * box.height / 854;
    if (ratio > 1) await page.touchscreen.tap(x, y); else await page.mouse.click(x, y);
  };
  // The main menu, then new game, then the countdown.
  await page.waitForFunction(() => {
    const s = window.pobbly.state();
    const has = (n) => !!n && (n.class === "MainActivity" || (n.children || []).some(has));
    return !s.transition && has(s.scene);
  }, null, {timeout: 60000, polling: 100});
  await click({x: 245, y: 350});
  await page.waitForFunction(() => window.pobbly.state().board?.gameState === 2, null, {timeout: 60000, polling: 100});

  await page.evaluate(() => {
    window.frameLog = [];
    let last = null;
    const tick = (t) => {
      if (last !== null) window.frameLog.push(t - last);
      last = t;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  // Counted only over the samples in which the game ran from start to end.
  const sample = () => page.evaluate(() => ({t: performance.now(), steps: window.pobbly.stepsRun(),
                                             drawn: window.pobbly.framesDrawn(),
                                             state: window.pobbly.state().board?.gameState}));
  const runs = (s) => s === PLAYING || s === SUPER || s === SHOP_OPEN;
  let pops = 0, ms = 0, steps = 0, drawn = 0, prev = await sample();
  const logStart = await page.evaluate(() => window.frameLog.length);
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    const at = await page.evaluate(target);
    if (at) { await click(at); pops++; }
    await page.waitForTimeout(150);
    const now = await sample();
    if (runs(prev.state) && runs(now.state)) {
      ms += now.t - prev.t;
      steps += now.steps - prev.steps;
      drawn += now.drawn - prev.drawn;
    }
    prev = now;
    if (now.state === 5) break;  // game over
  }
  const intervals = (await page.evaluate(() => window.frameLog)).slice(logStart);
  // A page from before the ratio was capped has no pixelRatio hook: its canvas tells.
  const drewAt = await page.evaluate(() => window.pobbly.pixelRatio ? window.pobbly.pixelRatio()
                                            : document.getElementById("game").width / document.getElementById("game").getBoundingClientRect().width);
  const canvas = await page.evaluate(() => [document.getElementById("game").width, document.getElementById("game").height]);
  await context.close();
  await wire.close();
  const sorted = intervals.slice().sort((a, b) => b - a);
  const pct = (p) => intervals.slice().sort((a, b) => a - b)[Math.min(intervals.length - 1, Math.floor(p * intervals.length))];
  return {
    screenRatio: ratio, drawnAtRatio: +drewAt.toFixed(2), canvas: canvas.join("x"),
    firstLoadBytes: loadBytes, firstDrawnFrameMs: Math.round(firstFrameMs),
    runSeconds: +(ms / 1000).toFixed(1), pops,
    framesPerSecond: +(1000 * drawn / ms).toFixed(1),
    stepsPerSecond: +(1000 * steps / ms).toFixed(1),
    frameIntervalMs: {p50: +pct(0.5).toFixed(1), p95: +pct(0.95).toFixed(1),
                      slowest: sorted.slice(0, 5).map((x) => +x.toFixed(1))},
  };
}

try {
  const load = os.loadavg().map((x) => x.toFixed(2)).join(" ");
  for (const ratio of ratios) console.log(JSON.stringify(await measure(ratio)));
  console.log(JSON.stringify({loadAverageAtStart: load, loadAverageAtEnd: os.loadavg().map((x) => x.toFixed(2)).join(" ")}));
} finally {
  await browser.close();
  await web.stop();
}
