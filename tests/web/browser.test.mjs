// The browser build in Debian's chromium (WebGL on SwiftShader), served as a player gets it:
// by scripts/web (pobbly-rankd --web with a key it makes once). The page loads without a console
// error and draws, taps pop groups at a capped pixel ratio, a reload mid-game and the back key's
// prompt both keep the board, two tabs never lose a purchase, a fixed clock gives the desktop
// program's picture and first board, every failure to start says its sentence with a way out,
// the console tells a refusal from a network failure, a second visit downloads little and the
// page plays with the network cut, it is installable, a finished game ranks verified, and a
// verified game is watched through the leaderboard's link to its score; on a
// plain pobbly-rankd --web, a proof the stopped server never answered is kept and verifies after
// a reload once the server is back.
//
// Environment: POBBLY_WEB_SITE (the built page, default build/web/site, which scripts/web
// serves), POBBLY_DESKTOP (the desktop program, default build/debug/pobbly), POBBLY_RANKD (the
// rank server, default build/debug/server/pobbly-rankd), CHROMIUM (default: chromium on PATH),
// POBBLY_WEB_SHOTS (a folder: the failure pages and the game are pictured there).
import {test, before, after} from "node:test";
import assert from "node:assert/strict";
import {execFileSync, spawn} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {chromium} from "playwright-core";
import {relay, startScriptsWeb} from "./local_server.mjs";

const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const site = process.env.POBBLY_WEB_SITE || path.join(repo, "build/web/site");
const desktop = process.env.POBBLY_DESKTOP || path.join(repo, "build/debug/pobbly");
const rankd = process.env.POBBLY_RANKD || path.join(repo, "build/debug/server/pobbly-rankd");
const shots = process.env.POBBLY_WEB_SHOTS || "";
const chromiumArgs = ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
const CLOCK = 1700000000;
const DESIGN_W = 480, DESIGN_H = 854;
const PLAYING = 2;          // NewGameView's gameState while play runs
const TAG_SCORE = 100003;   // the control panel's score label
const TAG_QUIT_PROMPT = 1002;

function findOnPath(name) {
  for (const dir of (process.env.PATH || "").split(":")) {
    const p = path.join(dir, name);
    if (fs.existsSync(p)) return p;
  }
  return null;
}

let web, served, browser, executablePath;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, "index.html")), `no built page in ${site}: run scripts/web --build-only`);
  assert.ok(fs.existsSync(rankd), `no rank server at ${rankd} (POBBLY_RANKD)`);
  web = await startScriptsWeb({rankd});
  served = {url: web.url};
  executablePath = process.env.CHROMIUM || findOnPath("chromium");
  assert.ok(executablePath, "chromium is not on PATH (scripts/bootstrap installs it)");
  if (process.getuid && process.getuid() === 0) chromiumArgs.push("--no-sandbox");
  browser = await chromium.launch({executablePath, args: chromiumArgs});
  if (shots) fs.mkdirSync(shots, {recursive: true});
});

after(async () => {
  if (browser) await browser.close();
  if (web) await web.stop();
});

const picture = async (page, name) => { if (shots) await page.screenshot({path: path.join(shots, name + ".png")}); };

// A page in a fresh context (empty storage), with every console error and page error kept.
// finishedGuide: the storage starts as a player's who has finished the first-play guide (kept
// across reloads), so that new game starts an ordinary game.
async function openPage({query = "", viewport = {width: DESIGN_W, height: DESIGN_H}, scale = 1, context,
                         finishedGuide = false, url = served.url} = {}) {
  const ctx = context || (await browser.newContext({viewport, deviceScaleFactor: scale}));
  if (finishedGuide) await finishGuide(ctx);
  const page = await ctx.newPage();
  const errors = watchErrors(page);
  await page.goto(url + testQuery(query));
  await page.waitForFunction(() => window.pobblyReady === true, null, {timeout: 60000});
  return {page, ctx, errors};
}

// The page's test hooks (window.pobbly, pobblyReady) come only with ?test.
const testQuery = (query) => (query ? query + "&test" : "?test");

// Every console error and page error of a page.
function watchErrors(page) {
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  return errors;
}

// The context's storage starts as a player's who has finished the first-play guide (kept across
// reloads), so that new game starts an ordinary game.
async function finishGuide(ctx) {
  await ctx.addInitScript(() => {
    if (window.localStorage.getItem("pobbly.settings") === null)
      window.localStorage.setItem("pobbly.settings", JSON.stringify({jiaocheng: {i: 20}}));
  });
}

const state = (page) => page.evaluate(() => window.pobbly.state());

function findTag(node, tag) {
  if (!node) return null;
  if (node.tag === tag) return node;
  for (const child of node.children || []) {
    const hit = findTag(child, tag);
    if (hit) return hit;
  }
  return null;
}

// The main menu is up and no scene change is running.
async function waitForMenu(page) {
  await page.waitForFunction(() => {
    const s = window.pobbly.state();
    const has = (n, cls) => !!n && (n.class === cls || (n.children || []).some((c) => has(c, cls)));
    return !s.transition && has(s.scene, "MainActivity");
  }, null, {timeout: 60000, polling: 100});
}

// The main menu's new-game and continue buttons, in design points.
const NEW_GAME = {x: 245, y: 350};
const CONTINUE = {x: 245, y: 230};

async function waitForPlay(page) {
  await page.waitForFunction((playing) => {
    const s = window.pobbly.state();
    return s.board && s.board.gameState === playing && s.board.fallingCount === 0;
  }, PLAYING, {timeout: 60000, polling: 100});
}

// The largest group of two or more unboxed tiles of one code, as a design point of one of its
// cells. Rows come top first; cell (c, r) of the board in play is at (55 + 53c, 257 + 53r).
function largestGroup(rows) {
  const h = rows.length, w = rows[0].length;
  const code = (c, r) => rows[h - 1 - r][c];
  const seen = new Set();
  let best = null;
  for (let r = 0; r < h; r++) for (let c = 0; c < w; c++) {
    const k = code(c, r);
    if (k === "." || !/[0-9]/.test(k) || seen.has(`${c},${r}`)) continue;
    const stack = [[c, r]], cells = [];
    seen.add(`${c},${r}`);
    while (stack.length) {
      const [x, y] = stack.pop();
      cells.push([x, y]);
      for (const [nx, ny] of [[x + 1, y], [x - 1, y], [x, y + 1], [x, y - 1]]) {
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen.has(`${nx},${ny}`) || code(nx, ny) !== k) continue;
        seen.add(`${nx},${ny}`);
        stack.push([nx, ny]);
      }
    }
    if (cells.length >= 2 && (!best || cells.length > best.length)) best = cells;
  }
  return best && {size: best.length, at: {x: 55 + 53 * best[0][0], y: 257 + 53 * best[0][1]}};
}

// A design point (origin bottom left) as a page point on the canvas.
async function pagePoint(page, p) {
  const box = await page.locator("#game").boundingBox();
  return {x: box.x + p.x * box.width / DESIGN_W, y: box.y + (DESIGN_H - p.y) * box.height / DESIGN_H};
}

async function tap(page, p) {
  const q = await pagePoint(page, p);
  await page.mouse.move(q.x, q.y);
  await page.mouse.down();
  await page.waitForTimeout(50);
  await page.mouse.up();
}

const scoreShown = (s) => Number(findTag(s.scene, TAG_SCORE)?.shows ?? NaN);

test("the page loads without a console error, draws, and taps pop groups (pixel ratio capped, letterboxed)", async () => {
  // A landscape window on a screen of three pixels per CSS pixel: the game fits its height,
  // centred, backed by at most two (fewer while frames run late).
  // The fixed clock seeds the boards, so the groups tapped below are the same on every run.
  const {page, ctx, errors} = await openPage({query: `?clock=${CLOCK}`, viewport: {width: 900, height: 600}, scale: 3,
                                              finishedGuide: true});
  const fit = await page.evaluate(() => {
    const c = document.getElementById("game"), r = c.getBoundingClientRect();
    return {w: c.width, h: c.height, left: r.left, top: r.top, cssW: r.width, cssH: r.height,
            ratio: window.pobbly.pixelRatio()};
  });
  assert.equal(fit.cssH, 600);
  assert.equal(fit.cssW, Math.floor(600 * DESIGN_W / DESIGN_H));
  assert.ok(fit.ratio >= 1 && fit.ratio <= 2, `pixel ratio ${fit.ratio}`);
  assert.equal(fit.w, Math.round(fit.cssW * fit.ratio), "the canvas has the ratio's pixels");
  assert.ok(Math.abs(fit.left - (900 - fit.cssW) / 2) <= 1, "centred");
  // No sound before a gesture: browsers start audio only after one.
  assert.equal(await page.evaluate(() => Module.pobblyAudio.context), null);
  await waitForMenu(page);
  await tap(page, NEW_GAME);
  await waitForPlay(page);
  const before = await state(page);
  assert.equal(scoreShown(before), 0);
  let pops = 0;
  for (let i = 0; i < 3; i++) {
    const s = await state(page);
    const group = largestGroup(s.board.rows);
    assert.ok(group, "the first boards have a group to pop");
    const tilesBefore = s.board.rows.join("").replace(/\./g, "").length;
    await tap(page, group.at);
    await page.waitForFunction((n) => {
      const b = window.pobbly.state().board;
      return b.rows.join("").replace(/\./g, "").length < n;
    }, tilesBefore, {timeout: 20000, polling: 50});
    pops++;
    await waitForPlay(page);
  }
  await page.waitForFunction((tag) => {
    const find = (n) => !n ? null : n.tag === tag ? n : (n.children || []).map(find).find(Boolean);
    return Number(find(window.pobbly.state().scene)?.shows) > 0;
  }, TAG_SCORE, {timeout: 60000, polling: 100});
  assert.equal(pops, 3);
  // The first tap (new game) started Web Audio: the game's music plays, decoded by the browser.
  const sound = await page.evaluate(async () => {
    const a = Module.pobblyAudio, m = a.music;
    const buffer = m ? await a.buffer(m.file) : null;
    return {state: a.context && a.context.state, music: m && m.file, playing: !!(m && m.source),
            seconds: buffer ? buffer.duration : 0};
  });
  assert.equal(sound.state, "running");
  assert.match(sound.music || "", /\.mp3$/);
  assert.ok(sound.playing && sound.seconds > 1, JSON.stringify(sound));
  assert.deepEqual(errors, []);
  await ctx.close();
});

// The game screen's shop button, and the quit prompt's yes (500 x 340 at scale 0.85, centred at
// 240, 427, its tick shown).
const GAME_SHOP = {x: 400, y: 45};
const PROMPT_YES = {x: 240 + (150 - 250) * 0.85, y: 427 + (65 - 170) * 0.85};

async function waitForTag(page, tag, settled = false) {
  await page.waitForFunction(([tag, settled]) => {
    const find = (n) => !n ? null : n.tag === tag ? n : (n.children || []).map(find).find(Boolean);
    const p = find(window.pobbly.state().scene);
    return p && (!settled || p.actions === undefined);
  }, [tag, settled], {timeout: 60000, polling: 100});
}

// Continue from the main menu after a reload: the continued board is laid when play resumes,
// before its first rise.
async function reloadAndContinue(page) {
  await page.reload();
  await page.waitForFunction(() => window.pobblyReady === true, null, {timeout: 60000});
  await waitForMenu(page);
  await tap(page, CONTINUE);
  await waitForPlay(page);
  return state(page);
}

test("a reload mid-game, and the back key's prompt, each keep the board for continue", async () => {
  const {page, ctx, errors} = await openPage({query: `?clock=${CLOCK}`, finishedGuide: true});
  await waitForMenu(page);
  await tap(page, NEW_GAME);
  await waitForPlay(page);
  await tap(page, largestGroup((await state(page)).board.rows).at);
  await page.waitForTimeout(300);
  await waitForPlay(page);
  // The shop stops the rows, so the board stands still until the page goes.
  await tap(page, GAME_SHOP);
  await page.waitForFunction(() => window.pobbly.state().board?.gameState === 7, null, {timeout: 60000, polling: 100});
  const beforeReload = await state(page);
  assert.equal(beforeReload.settings.CunDang ?? 0, 0, "nothing saved before the page goes");
  // The page goes without a word to the game: hidden, then gone.
  const continued = await reloadAndContinue(page);
  assert.equal(continued.settings.CunDang, 1, "leaving the page kept the game");
  assert.deepEqual(continued.board.rows, beforeReload.board.rows, "the board of the page that went, tile for tile");
  assert.equal(continued.settings.Dangqian, beforeReload.settings.Dangqian + (beforeReload.board.pendingScore ?? 0) -
                                            ((beforeReload.board.pendingScore ?? 0) % 100), "the score with what the ticker owed");

  // The back key's prompt, yes with its tick.
  await page.keyboard.press("Escape");
  await waitForTag(page, TAG_QUIT_PROMPT, true);
  const atPrompt = await state(page);
  await tap(page, PROMPT_YES);
  await page.waitForFunction(() => window.pobbly.state().scene && !window.pobbly.state().board, null,
                             {timeout: 60000, polling: 100});
  const saved = (await state(page)).settings;
  const reloaded = await reloadAndContinue(page);
  assert.equal(reloaded.settings.CunDang, 1, "the saved game is still there after the reload");
  // Continue from the menu records "Enter" 200; every other key is as it was saved.
  assert.equal(reloaded.settings.Enter, 200);
  for (const [key, value] of Object.entries(saved))
    if (key !== "Enter") assert.deepEqual(reloaded.settings[key], value, `settings key ${key}`);
  assert.deepEqual(reloaded.board.rows, atPrompt.board.rows, "the saved board, tile for tile");
  await picture(page, "game");
  assert.deepEqual(errors, []);
  await ctx.close();
});

test("a fixed clock gives the desktop program's picture of the main menu and its first board", async () => {
  // The picture: the main menu at a fixed frame of a fixed clock. The board: a game started from
  // that menu, whose rows come from the clock alone.
  const steps = 300;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pobbly-web-"));
  try {
    const script = path.join(dir, "first.txt");
    const runDesktop = (lines) => {
      fs.writeFileSync(script, `clock ${CLOCK}\n` + lines.join("\n") + "\n");
      execFileSync(desktop, ["--headless", "--script", script],
                   {env: {...process.env, SDL_AUDIODRIVER: "dummy", SDL_VIDEODRIVER: "dummy"}, stdio: "pipe"});
    };
    runDesktop([`frames ${steps}`, `screenshot ${dir}/desktop.png`, `dump ${dir}/desktop.json`]);
    const desk = JSON.parse(fs.readFileSync(`${dir}/desktop.json`, "utf8"));

    // The clock runs on with game time, so the board depends on the second in which the game
    // starts: the desktop program presses new game at the frame the page was at when it was
    // tapped, and at the end of the tap's window, and the page's board is one of those boards.
    const game = await openPage({query: `?clock=${CLOCK}`});
    await waitForMenu(game.page);
    const tappedAt = (await state(game.page)).frame;
    await tap(game.page, NEW_GAME);
    await waitForPlay(game.page);
    const webGame = await state(game.page);
    const boards = [];
    for (const at of [tappedAt, tappedAt + 30]) {
      runDesktop([`frames ${at}`, "press button/new-btn.png", "frames 360", `dump ${dir}/desktop-game.json`]);
      boards.push(JSON.parse(fs.readFileSync(`${dir}/desktop-game.json`, "utf8")).board);
    }
    assert.ok(boards.some((b) => JSON.stringify(b.rows) === JSON.stringify(webGame.board.rows) &&
                                 b.waitingRow === webGame.board.waitingRow),
              "one clock, one board: " + JSON.stringify([webGame.board.rows, boards.map((b) => b.rows)]));
    assert.deepEqual(game.errors, []);
    await game.ctx.close();

    const {page, ctx, errors} = await openPage({query: `?clock=${CLOCK}&frames=${steps}`});
    // The frame that runs the last step also draws it.
    await page.waitForFunction((n) => window.pobbly.stepsRun() >= n, steps, {timeout: 60000});
    const web = await state(page);
    assert.equal(web.frame, desk.frame);
    const shot = await page.locator("#game").screenshot();
    fs.writeFileSync(`${dir}/web.png`, shot);

    // Compared in the page: both pictures at a quarter of their size (the renderers' different
    // texture filtering at edges averages out), then the mean difference and the share of
    // blocks that differ by more than an eighth of the range.
    const b64 = (f) => "data:image/png;base64," + fs.readFileSync(f).toString("base64");
    const diff = await page.evaluate(async ([a, b]) => {
      const load = (src) => new Promise((ok, fail) => { const i = new Image(); i.onload = () => ok(i); i.onerror = fail; i.src = src; });
      const [ia, ib] = await Promise.all([load(a), load(b)]);
      const w = 120, h = 214;
      const pixels = (img) => {
        const c = document.createElement("canvas");
        c.width = w; c.height = h;
        const g = c.getContext("2d");
        g.imageSmoothingQuality = "high";
        g.drawImage(img, 0, 0, w, h);
        return g.getImageData(0, 0, w, h).data;
      };
      const pa = pixels(ia), pb = pixels(ib);
      let sum = 0, far = 0;
      for (let i = 0; i < pa.length; i += 4) {
        const d = (Math.abs(pa[i] - pb[i]) + Math.abs(pa[i + 1] - pb[i + 1]) + Math.abs(pa[i + 2] - pb[i + 2])) / 3;
        sum += d;
        if (d > 32) far++;
      }
      return {mean: sum / (w * h), farShare: far / (w * h), sizes: [ia.width, ia.height, ib.width, ib.height]};
    }, [b64(`${dir}/desktop.png`), b64(`${dir}/web.png`)]);
    console.log(`# picture difference to the desktop program: mean ${diff.mean.toFixed(2)} of 255, ` +
                `${(100 * diff.farShare).toFixed(2)}% of blocks off by more than 32`);
    assert.deepEqual(diff.sizes, [DESIGN_W, DESIGN_H, DESIGN_W, DESIGN_H]);
    assert.ok(diff.mean < 4, `mean difference ${diff.mean}`);
    assert.ok(diff.farShare < 0.02, `${diff.farShare} of the blocks differ`);
    assert.deepEqual(errors, []);
    await ctx.close();
    fs.rmSync(dir, {recursive: true, force: true});
  } catch (e) {
    console.log(`# pictures kept in ${dir}`);
    throw e;
  }
});

// A local pobbly-rankd serving the page from a board in `dir`, on `listen` ("127.0.0.1:0" for a
// free port, or the port it had, to start it again on the same origin); its base URL.
async function startRankd(dir, key, listen = "127.0.0.1:0") {
  fs.writeFileSync(path.join(dir, "key"), key + "\n");
  const ready = path.join(dir, "ready");
  fs.rmSync(ready, {force: true});
  const server = spawn(rankd, ["--listen", listen, "--store", `sqlite:${path.join(dir, "board.db")}`,
                               "--key-file", path.join(dir, "key"), "--web", site, "--ready-file", ready,
                               "--access-log", path.join(dir, "access.log"), "--proof-workers", "1"],
                       {stdio: ["ignore", "inherit", "inherit"]});
  for (let i = 0; i < 3000 && !fs.existsSync(ready); i++) await new Promise((r) => setTimeout(r, 10));
  return {server, base: "http://" + fs.readFileSync(ready, "utf8").trim()};
}

async function stopRankd(server) {
  server.kill("SIGTERM");
  await new Promise((r) => server.exitCode !== null ? r() : server.once("exit", r));
}

// Polls the leaderboard until its first entry is verified, or two minutes pass.
async function firstEntryOnceVerified(base) {
  let entry;
  const deadline = Date.now() + 120000;
  while (Date.now() < deadline) {
    const top = await (await fetch(`${base}/api/top`)).json();
    entry = top.entries[0];
    if (entry && entry.verified) break;
    await new Promise((r) => setTimeout(r, 250));
  }
  return entry && {score: entry.score, verified: entry.verified};
}

// Pops up to `pops` groups, then lets the rising rows end the game; its final score.
async function playToTheEnd(page, pops = 3) {
  await waitForMenu(page);
  await tap(page, NEW_GAME);
  await waitForPlay(page);
  for (let i = 0; i < pops; i++) {
    const group = largestGroup((await state(page)).board.rows);
    if (!group) break;
    await tap(page, group.at);
    await page.waitForTimeout(300);
    await waitForPlay(page);
  }
  await page.waitForFunction(() => window.pobbly.state().board?.gameState === 5, null, {timeout: 180000, polling: 200});
  return (await state(page)).board.finalScore;
}

test("a fresh scripts/web page ranks a finished game: the proof is played again and the score marked verified", async () => {
  // Nothing in the player's storage but a finished guide: the key comes from the server that
  // serves the page, as scripts/web made it.
  const {page, ctx, errors} = await openPage({finishedGuide: true});
  const said = [];
  page.on("console", (m) => said.push(m.text()));
  // What went wrong, when something did: the game's log and the server's.
  const told = () => "\npage: " + said.join("\npage: ") + "\nserver: " +
                     fs.readFileSync(path.join(web.dataDir, "rank-access.log"), "utf8").trim().split("\n").join("\nserver: ");
  const final = await playToTheEnd(page);
  assert.ok(final > 0, "the game scored");

  // The upload and the proof went to the page's origin; the proof is played again off the
  // request threads, and its verdict marks the board entry.
  assert.deepEqual(await firstEntryOnceVerified(web.base), {score: final, verified: true}, told());
  const metrics = await (await fetch(`${web.base}/metrics`)).text();
  assert.match(metrics, /pobbly_proofs_total\{result="verified"\} 1\b/);
  assert.ok(!said.some((line) => /rank server: .*(refused|failed)/.test(line)), "no rank request failed" + told());
  assert.ok(!said.some((line) => /[0-9a-f]{64}/.test(line)), "no key or signature in the console" + told());

  // And the leaderboard page shows the mark.
  const board = await ctx.newPage();
  await board.goto(`${web.base}/`);
  await board.waitForFunction(() => document.querySelector("#rows td.proof")?.textContent === "\u2714", null,
                              {timeout: 10000});
  assert.equal(await board.textContent("#rows td.score"), String(final));
  assert.deepEqual(errors, []);
  await ctx.close();
});

// What the page's origin keeps of the player: every localStorage item, and the IndexedDB
// databases by name.
const storageOf = (page) => page.evaluate(async () => ({
  local: Object.fromEntries(Object.keys(localStorage).sort().map((k) => [k, localStorage.getItem(k)])),
  indexedDB: indexedDB.databases ? (await indexedDB.databases()).map((d) => d.name).sort() : [],
}));

test("a verified bot game is watched through the leaderboard's link to the entry's score, paused and sped up on the way, the player's storage untouched", async () => {
  // A bot game of the desktop program, uploaded to the page's server with its key and verified.
  const key = fs.readFileSync(path.join(web.dataDir, "sign-key"), "utf8").trim();
  const env = {...process.env, POBBLY_SIGN_KEY: key, SDL_AUDIODRIVER: "dummy", SDL_VIDEODRIVER: "dummy",
               ASAN_OPTIONS: "detect_leaks=0"};
  execFileSync(desktop, ["--headless", "--autoplay", "--skip-guide", "--seed", "4", "--rank-server", web.base],
               {env, stdio: "pipe"});
  let entry;
  for (const deadline = Date.now() + 120000; Date.now() < deadline; await new Promise((r) => setTimeout(r, 250))) {
    entry = (await (await fetch(`${web.base}/api/top`)).json()).entries.find((e) => e.verified && e.game);
    if (entry) break;
  }
  assert.ok(entry, "the bot's game is verified and kept");

  // A player's storage on the same origin: a finished guide, coins and a device of their own.
  const ctx = await browser.newContext({viewport: {width: DESIGN_W, height: DESIGN_H + 60}});
  await ctx.addInitScript(() => {
    if (localStorage.getItem("pobbly.settings") !== null) return;
    localStorage.setItem("pobbly.settings", JSON.stringify({jiaocheng: {i: 20}, Jinb: {i: 777}}));
    localStorage.setItem("pobbly.device-id", "0123456789abcdef0123456789abcdef");
  });
  const board = await ctx.newPage();
  await board.goto(`${web.base}/`);
  await board.waitForSelector(`#rows td.watch a[href$="${entry.game}"]`, {timeout: 10000});
  const link = await board.getAttribute(`#rows td.watch a[href$="${entry.game}"]`, "href");
  assert.equal(link, `/play/?watch=${entry.game}`);
  const before = await storageOf(board);

  const page = await ctx.newPage();
  const errors = watchErrors(page);
  await page.goto(`${web.base}${link}&test`);
  await page.waitForFunction(ready, null, {timeout: 60000});
  await page.waitForSelector("#watch:not([hidden])");
  const watched = () => page.evaluate(() => window.pobbly.watch());
  assert.equal((await watched()).proofScore, entry.score);
  await page.waitForFunction(() => window.pobbly.watch().frame > 120, null, {timeout: 30000, polling: 100});
  // Clicks on the game reach nothing: were they taken, the game would end otherwise.
  for (const p of [{x: 108, y: 310}, {x: 214, y: 363}, {x: 60, y: 110}]) await tap(page, p);

  await page.click("#watch-pause");
  await page.waitForFunction(() => window.pobbly.watch().paused, null, {timeout: 5000});
  const held = (await watched()).frame;
  await page.waitForTimeout(600);
  assert.equal((await watched()).frame, held, "paused, the game stands still");
  await picture(page, "watch_paused");
  await page.click("#watch-pause");
  await page.click('#watch [data-speed="2"]');
  await page.waitForFunction((f) => window.pobbly.watch().frame > f + 60 && window.pobbly.watch().speed === 2, held,
                             {timeout: 30000, polling: 100});
  await page.keyboard.press("4");  // 8x
  assert.equal((await watched()).speed, 8);
  await page.waitForFunction(() => window.pobbly.watch().finished, null, {timeout: 240000, polling: 250});
  const end = await watched();
  assert.equal(end.finalScore, entry.score, "the game played again ends at the entry's score");
  assert.equal(end.frame, end.frames);
  assert.equal((await state(page)).board.finalScore, entry.score);
  // The bar says both scores once it has followed the end.
  await page.waitForFunction((score) => document.getElementById("watch-text").textContent.split(String(score)).length === 3,
                             entry.score, {timeout: 5000});
  await page.waitForTimeout(1500);  // the result panel comes in under the scores
  await picture(page, "watch_end");
  assert.deepEqual(await storageOf(page), before, "the player's storage is as it was");
  assert.deepEqual(errors, []);

  // The desktop program watches the same game, from the same link, to the same score.
  const dump = path.join(os.tmpdir(), `pobbly-watch-${process.pid}.json`);
  try {
    const said = execFileSync(desktop, ["--headless", "--watch", `${web.base}${link}`, "--dump", dump], {env}).toString();
    assert.match(said, new RegExp(`final score ${entry.score}, the entry's ${entry.score}`));
    assert.equal(JSON.parse(fs.readFileSync(dump, "utf8")).board.finalScore, entry.score);
  } finally {
    fs.rmSync(dump, {force: true});
  }

  // An entry whose game the server does not keep says so; a game another version of the game
  // verified says why it is not played.
  const none = await ctx.newPage();
  await none.goto(`${web.base}/play/?watch=${"0".repeat(32)}&test`);
  await waitForProblem(none, "noGame");
  await picture(none, "watch_no_game");
  const other = await ctx.newPage();
  await other.route("**/api/game/*", async (route) => {
    const response = await route.fetch();
    await route.fulfill({response, headers: {...response.headers(), "x-pobbly-game-version": "9.9"}});
  });
  await other.goto(`${web.base}${link}&test`);
  await waitForProblem(other, "unplayable");
  assert.match(await other.textContent("#problem-detail"), /verified by Pobbly 9\.9/);
  await picture(other, "watch_other_version");
  assert.deepEqual(await storageOf(other), before);
  await ctx.close();
});

// The main menu's shop: its button and the buy buttons of the ice and the bomb; the rank
// button and the rank board's close button.
const MENU_SHOP = {x: 60, y: 140}, BUY_ICE = {x: 340, y: 365}, BUY_BOMB = {x: 340, y: 260};
const TAG_MENU_SHOP = 1235;
// The rank button, and the yes of the network-error box (340 x 220, centred at 240, 427).
const RANK = {x: 430, y: 780}, NETWORK_ERROR_OK = {x: 70 + 170, y: 427 - 110 + 75};
const ready = () => window.pobblyReady === true;

async function waitForProblem(page, kind) {
  await page.waitForFunction((k) => {
    const p = document.getElementById("problem");
    return p && !p.hidden && p.dataset.kind === k;
  }, kind, {timeout: 60000});
}

async function buy(page, button, key, count) {
  await tap(page, MENU_SHOP);
  await waitForTag(page, TAG_MENU_SHOP, true);
  await tap(page, button);
  await page.waitForFunction(([k, n]) => window.pobbly.state().settings[k] === n, [key, count],
                             {timeout: 30000, polling: 100});
}

test("two tabs: one plays at a time, the other takes the game over, and no purchase is lost", async () => {
  const ctx = await browser.newContext({viewport: {width: DESIGN_W, height: DESIGN_H}});
  await finishGuide(ctx);
  const one = await ctx.newPage(), oneErrors = watchErrors(one);
  await one.goto(served.url + "?test");
  await one.waitForFunction(ready, null, {timeout: 60000});
  await waitForMenu(one);
  const two = await ctx.newPage(), twoErrors = watchErrors(two);
  await two.goto(served.url + "?test");
  await waitForProblem(two, "elsewhere");
  await picture(two, "tab-elsewhere");

  // The first tab buys an ice (150 of its 500 coins); the second takes the game over.
  await buy(one, BUY_ICE, "FreezeCount", 11);
  await two.click("#problem-action");
  await waitForProblem(one, "moved");
  await picture(one, "tab-moved");
  await two.waitForFunction(ready, null, {timeout: 60000});
  await waitForMenu(two);
  const taken = (await state(two)).settings;
  assert.deepEqual([taken.FreezeCount, taken.Jinb], [11, 350], "the second tab plays on from the first's purchase");
  await buy(two, BUY_BOMB, "BombCount", 11);

  // The first tab takes it back: a fresh start, with both purchases.
  await one.click("#problem-action");
  await waitForProblem(two, "moved");
  await one.waitForFunction(ready, null, {timeout: 60000});
  await waitForMenu(one);
  const back = (await state(one)).settings;
  assert.deepEqual([back.FreezeCount, back.BombCount, back.Jinb], [11, 11, 50]);
  // The stopped tab goes without writing its stale copy over them.
  await two.close({runBeforeUnload: true});
  const stored = JSON.parse(await one.evaluate(() => window.localStorage.getItem("pobbly.settings")));
  assert.deepEqual([stored.FreezeCount, stored.BombCount, stored.Jinb], [{i: 11}, {i: 11}, {i: 50}]);
  assert.deepEqual([oneErrors, twoErrors], [[], []]);
  await ctx.close();
});

test("each failure to start says its sentence with a way out; the console tells a refusal from a network failure", async () => {
  // No service worker here, so that every request goes where the test sends it.
  const ctx = await browser.newContext({viewport: {width: DESIGN_W, height: DESIGN_H}, serviceWorkers: "block"});
  const sentence = (page) => page.textContent("#problem-text");
  const action = (page) => page.evaluate(() => {
    const b = document.getElementById("problem-action");
    return b.hidden ? null : b.textContent;
  });
  const cases = [
    {kind: "file", open: (p) => p.goto("file://" + path.join(site, "index.html")), says: /scripts\/web/, way: null},
    {kind: "browser", init: () => { delete window.WebAssembly; }, says: /Chrome、Firefox、Safari 或 Edge/, way: null},
    {kind: "webgl", says: /WebGL.*硬件加速/, way: "重试",
     init: () => {
       const get = HTMLCanvasElement.prototype.getContext;
       HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
         return /webgl/.test(kind) ? null : get.call(this, kind, ...rest);
       };
     }},
    {kind: "download", name: "download-missing-wasm", says: /网络连接.*重试/, way: "重试",
     route: [/\.wasm$/, (r) => r.fulfill({status: 404, body: "not found"})]},
    {kind: "download", name: "download-cut", says: /网络连接.*重试/, way: "重试",
     route: [/\.data$/, (r) => r.fulfill({status: 200, contentType: "application/octet-stream", body: Buffer.alloc(4096)})]},
  ];
  for (const c of cases) {
    const page = await ctx.newPage();
    if (c.init) await page.addInitScript(c.init);
    if (c.route) await page.route(...c.route);
    await (c.open ? c.open(page) : page.goto(served.url));
    await waitForProblem(page, c.kind);
    await picture(page, "failure-" + (c.name || c.kind));
    assert.match(await sentence(page), c.says, c.kind);
    assert.equal(await action(page), c.way, c.kind);
    assert.equal(await page.evaluate(() => document.getElementById("loading").hidden), true, "no loading bar left");
    if (c.kind === "download") {
      // The way out works once the network does: the game starts. Opened without ?test, the
      // page carries no test hooks.
      await page.unroute(c.route[0]);
      await page.click("#problem-action");
      await page.waitForFunction(() => document.getElementById("loading").hidden && !window.pobblyProblemShown(),
                                 null, {timeout: 60000});
      await page.waitForTimeout(500);
      assert.equal(await page.evaluate(() => window.pobblyProblemShown()), false);
      assert.deepEqual(await page.evaluate(() => [typeof window.pobbly, typeof window.pobblyReady]), ["undefined", "undefined"]);
    }
    await page.close();
  }
  await ctx.close();

  // The console, with a key the server does not take: the rank board's request is refused,
  // then, with the network down, it fails; each is one line that says which.
  const logged = await browser.newContext({viewport: {width: DESIGN_W, height: DESIGN_H}, serviceWorkers: "block"});
  await finishGuide(logged);
  await logged.route(/\/config\.js$/, (r) => r.fulfill({contentType: "text/javascript",
                                                        body: "window.pobblyConfig = {signKey: \"not the server's\"};"}));
  const {page, errors} = await openPage({context: logged});
  const said = [];
  page.on("console", (m) => said.push(m.text()));
  await waitForMenu(page);
  await tap(page, RANK);
  for (let i = 0; i < 200 && !said.some((l) => /refused/.test(l)); i++) await page.waitForTimeout(100);
  assert.deepEqual(said.filter((l) => /^pobbly: rank server/.test(l)),
                   ["pobbly: rank server: GET /tools/tkxq/getrank.php refused by the server: HTTP 401 bad_sign"]);
  await tap(page, NETWORK_ERROR_OK);
  await page.route(/getrank\.php/, (r) => r.abort("internetdisconnected"));
  await page.waitForTimeout(500);
  await tap(page, RANK);
  for (let i = 0; i < 200 && !said.some((l) => /no connection/.test(l)); i++) await page.waitForTimeout(100);
  assert.deepEqual(said.filter((l) => /^pobbly: rank server/.test(l)).slice(1),
                   ["pobbly: rank server: GET /tools/tkxq/getrank.php failed: no connection (the network or the server is down)"]);
  assert.ok(!said.some((l) => l.includes("not the server's")), "no key in the console");
  // Chromium's own lines for the refused and the cut request are the only errors.
  assert.deepEqual(errors.filter((e) => !/^Failed to load resource: (the server responded with a status of 401|net::ERR_INTERNET_DISCONNECTED)/.test(e)), []);
  await logged.close();
});

test("a second visit downloads under 100 KB, the page plays with the network cut, and Chromium finds it installable", async () => {
  // A profile of its own (installability is not judged in a private window), reached through
  // a relay that counts the server's bytes and can cut the network.
  const wire = await relay(served.url);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pobbly-web-profile-"));
  const ctx = await chromium.launchPersistentContext(profile, {executablePath, args: chromiumArgs,
                                                               viewport: {width: DESIGN_W, height: DESIGN_H}});
  try {
    await finishGuide(ctx);
    const page = ctx.pages()[0] || (await ctx.newPage());
    const errors = watchErrors(page);
    const failed = [];
    page.on("requestfailed", (r) => failed.push(new URL(r.url()).pathname));
    await page.goto(wire.url + "?test");
    await page.waitForFunction(ready, null, {timeout: 60000});
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    const firstVisit = wire.stats.bytesToBrowser;

    const cdp = await ctx.newCDPSession(page);
    const {installabilityErrors} = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
    const manifest = await cdp.send("Page.getAppManifest");
    assert.deepEqual(manifest.errors, []);
    assert.match(manifest.url, /\/play\/manifest\.webmanifest$/);
    const app = JSON.parse(manifest.data);
    assert.deepEqual(app.icons.map((i) => i.sizes), ["192x192", "512x512"]);
    assert.match(app.theme_color, /^#[0-9a-f]{6}$/);

    wire.stats.bytesToBrowser = 0;
    await page.reload();
    await page.waitForFunction(ready, null, {timeout: 60000});
    const secondVisit = wire.stats.bytesToBrowser;
    console.log(`# first visit ${firstVisit} bytes on the wire, second ${secondVisit}`);
    assert.ok(secondVisit < 100 * 1024, `the second visit took ${secondVisit} bytes`);
    assert.ok(firstVisit < 5000000, `the first visit took ${firstVisit} bytes: compressed, and no file twice`);

    // The network gone: the page comes from the service worker, and a game plays.
    await wire.cut();
    await page.reload();
    await page.waitForFunction(ready, null, {timeout: 60000});
    await waitForMenu(page);
    await tap(page, NEW_GAME);
    await waitForPlay(page);
    const rows = (await state(page)).board.rows;
    const tiles = rows.join("").replace(/\./g, "").length;
    await tap(page, largestGroup(rows).at);
    await page.waitForFunction((n) => window.pobbly.state().board.rows.join("").replace(/\./g, "").length < n, tiles,
                               {timeout: 20000, polling: 50});
    await picture(page, "offline-game");
    // The new game asked the rank server for its ticket, which the cut network refused: it plays
    // on without one, and nothing else failed.
    assert.deepEqual(errors.filter((e) => e !== "Failed to load resource: net::ERR_CONNECTION_REFUSED"), []);
    assert.deepEqual(failed.filter((p) => p !== "/api/ticket"), []);
  } finally {
    await ctx.close();
    await wire.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
});

test("a proof the stopped server never answered stays in localStorage and verifies after a reload once it is back", async () => {
  assert.ok(fs.existsSync(rankd), `no rank server at ${rankd} (POBBLY_RANKD)`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pobbly-web-resend-"));
  const key = "web proof key";
  let {server, base} = await startRankd(dir, key);
  try {
    const context = await browser.newContext({viewport: {width: DESIGN_W, height: DESIGN_H}});
    await context.addInitScript((k) => window.localStorage.setItem("pobbly.sign-key", k), key);
    const {page, ctx} = await openPage({context, url: `${base}/play/`, finishedGuide: true});
    const outbox = () => page.evaluate(() => JSON.parse(localStorage.getItem("pobbly.settings")).ProofOutbox?.s ?? "");
    await waitForMenu(page);
    // The server stops while the game is played: its upload and its proof find nobody.
    await stopRankd(server);
    const final = await playToTheEnd(page, 1);
    assert.ok(final > 0, "the game scored");
    // Its proof is posted once the upload has failed, and fails too (nobody listens): still kept.
    await page.waitForFunction(() => (window.pobbly.state().http || []).some((r) => r.url.includes("/api/proof?")),
                               null, {timeout: 30000, polling: 100});
    await page.waitForTimeout(1000);
    assert.match(await outbox(), /^pobbly-outbox 1\n\d+ [A-Za-z0-9+/]+=*\n$/, "one proof kept");

    // Back on the same origin; the next start of the page posts the kept proof.
    ({server, base} = await startRankd(dir, key, base.replace("http://", "")));
    await page.reload();
    await page.waitForFunction(() => window.pobblyReady === true, null, {timeout: 60000});
    assert.deepEqual(await firstEntryOnceVerified(base), {score: final, verified: true},
                     fs.readFileSync(path.join(dir, "access.log"), "utf8"));
    await page.waitForFunction(() => (JSON.parse(localStorage.getItem("pobbly.settings")).ProofOutbox?.s ?? "") === "",
                               null, {timeout: 30000, polling: 100});
    await ctx.close();
  } finally {
    await stopRankd(server);
    fs.rmSync(dir, {recursive: true, force: true});
  }
});
