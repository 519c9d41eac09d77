// Figures of the browser build in Debian's chromium (SwiftShader WebGL): the bytes of a first
// load, the time from navigation to the first drawn frame, and the frame times of a busy game
// (requestAnimationFrame intervals, and the engine's own cost of each frame's steps and drawing)
// while groups are popped as fast as the board allows.
//   node tests/web/measure.mjs [SECONDS]    (after scripts/web --build-only)
import path from "node:path";
import {chromium} from "playwright-core";
import {serve} from "./serve.mjs";

const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const site = process.env.POBBLY_WEB_SITE || path.join(repo, "build/web/site");
const seconds = Number(process.argv[2] || 20);

const {server, stats, url} = await serve(site);
const args = ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await chromium.launch({executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args});
const page = await browser.newPage({viewport: {width: 480, height: 854}});
const started = Date.now();
await page.goto(url + "?clock=1700000000");
await page.waitForFunction(() => window.pobblyReady === true, null, {timeout: 60000});
const firstFrameMs = await page.evaluate(() => window.pobbly.firstFrameAt());
const loadBytes = stats.bytes;

// Busy: the largest group popped whenever the board is still, for the given time, while every
// animation frame's interval and cost are recorded.
await page.evaluate(() => {
  window.frameLog = [];
  let last = null;
  const tick = (t) => {
    if (last !== null) window.frameLog.push([t - last, window.pobbly.frameCost()]);
    last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
});
let pops = 0;
const until = Date.now() + seconds * 1000;
while (Date.now() < until) {
  const target = await page.evaluate(() => {
    const b = window.pobbly.state().board;
    if (!b || b.gameState !== 2 || b.fallingCount !== 0) return null;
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
  });
  if (target) {
    const box = await page.locator("#game").boundingBox();
    await page.mouse.click(box.x + target.x * box.width / 480, box.y + (854 - target.y) * box.height / 854);
    pops++;
  }
  await page.waitForTimeout(150);
}
const log = await page.evaluate(() => window.frameLog);
await browser.close();
server.close();

const pct = (xs, p) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(p * xs.length))];
const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
const intervals = log.map((e) => e[0]), costs = log.map((e) => e[1]);
console.log(JSON.stringify({
  firstLoadBytes: loadBytes,
  firstDrawnFrameMs: Math.round(firstFrameMs),
  wallToReadyMs: Date.now() - started - seconds * 1000,
  busySeconds: seconds, pops, frames: log.length,
  rafIntervalMs: {mean: +mean(intervals).toFixed(2), p50: +pct(intervals, 0.5).toFixed(2), p95: +pct(intervals, 0.95).toFixed(2), max: +Math.max(...intervals).toFixed(2)},
  frameCostMs: {mean: +mean(costs).toFixed(2), p95: +pct(costs, 0.95).toFixed(2), max: +Math.max(...costs).toFixed(2)},
}, null, 1));
