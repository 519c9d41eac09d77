// The README's two browser pictures, in Debian's Chromium through playwright-core: the rank
// server's leaderboard page, and the browser build the same server serves under /play/, in its
// first game just after the pop of its largest group. scripts/screenshots runs it.
//   node browser_shots.mjs SERVER_URL OUT_DIR
// Environment: CHROMIUM (the browser), POBBLY_NODE_MODULES (the folder holding playwright-core).
import {createRequire} from "node:module";
import path from "node:path";

const [base, out] = process.argv.slice(2);
const require = createRequire(path.join(process.env.POBBLY_NODE_MODULES, "index.js"));
const {chromium} = require("playwright-core");
const CLOCK = 1700000000;
const DESIGN_W = 480, DESIGN_H = 854;
const PLAYING = 2;
const NEW_GAME = {x: 245, y: 350};

// A cell of the largest group of tappable tiles (codes 0-9), as a design point, and its size.
// Rows come top first; cell (c, r) of the board in play is at (55 + 53c, 257 + 53r).
function largestGroup(rows) {
  const h = rows.length, w = rows[0].length;
  const code = (c, r) => rows[h - 1 - r][c];
  const seen = new Set();
  let best = {size: 0};
  for (let r = 0; r < h; r++) for (let c = 0; c < w; c++) {
    if (!/[0-9]/.test(code(c, r)) || seen.has(`${c},${r}`)) continue;
    let size = 0;
    const stack = [[c, r]];
    seen.add(`${c},${r}`);
    while (stack.length) {
      const [x, y] = stack.pop();
      size++;
      for (const [nx, ny] of [[x + 1, y], [x - 1, y], [x, y + 1], [x, y - 1]]) {
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen.has(`${nx},${ny}`) || code(nx, ny) !== code(c, r)) continue;
        seen.add(`${nx},${ny}`);
        stack.push([nx, ny]);
      }
    }
    if (size > best.size) best = {size, at: {x: 55 + 53 * c, y: 257 + 53 * r}};
  }
  return best;
}

function fail(message) {
  console.error(`browser_shots: ${message}`);
  process.exit(1);
}

const args = ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await chromium.launch({executablePath: process.env.CHROMIUM, args});
try {
  const errors = [];
  const open = async (viewport) => {
    const ctx = await browser.newContext({viewport, deviceScaleFactor: 1});
    const page = await ctx.newPage();
    page.on("pageerror", (e) => errors.push(String(e)));
    return page;
  };

  // The leaderboard page, with the ten games the bot played.
  const board = await open({width: 720, height: 640});
  await board.goto(`${base}/`);
  await board.waitForFunction(() => document.querySelectorAll("#rows tr").length >= 10, null, {timeout: 30000});
  await board.screenshot({path: path.join(out, "leaderboard.png")});

  // The browser build, letterboxed in a wider window, as a player who has finished the
  // first-play guide: new game, then the pop of the largest group, pictured with its praise.
  const game = await open({width: 600, height: DESIGN_H});
  await game.addInitScript(() => {
    if (window.localStorage.getItem("pobbly.settings") === null)
      window.localStorage.setItem("pobbly.settings", JSON.stringify({jiaocheng: {i: 20}}));
  });
  // ?test: the page's test hooks (window.pobbly) come only with it.
  await game.goto(`${base}/play/?clock=${CLOCK}&test`);
  await game.waitForFunction(() => window.pobblyReady === true, null, {timeout: 60000});
  await game.waitForFunction(() => {
    const s = window.pobbly.state();
    const has = (n, cls) => !!n && (n.class === cls || (n.children || []).some((c) => has(c, cls)));
    return !s.transition && has(s.scene, "MainActivity");
  }, null, {timeout: 60000, polling: 100});
  const tap = async (p) => {
    const box = await game.locator("#game").boundingBox();
    await game.mouse.move(box.x + p.x * box.width / DESIGN_W, box.y + (DESIGN_H - p.y) * box.height / DESIGN_H);
    await game.mouse.down();
    await game.waitForTimeout(50);
    await game.mouse.up();
  };
  await tap(NEW_GAME);
  await game.waitForFunction((playing) => {
    const s = window.pobbly.state();
    return s.board && s.board.gameState === playing && s.board.fallingCount === 0;
  }, PLAYING, {timeout: 60000, polling: 100});
  // The board comes from the clock in the second the game starts, which the real time of the
  // page decides: the largest group of whichever board it is.
  const group = largestGroup((await game.evaluate(() => window.pobbly.state())).board.rows);
  if (group.size < 4) fail(`the first board's largest group is of ${group.size}`);
  await tap(group.at);
  await game.waitForFunction(() => window.pobbly.state().board.pendingScore > 0, null, {timeout: 10000, polling: 20});
  await game.screenshot({path: path.join(out, "web_game.png")});
  if (errors.length) fail(`the pages reported errors: ${errors.join("; ")}`);
} finally {
  await browser.close();
}
