// The browser build in Debian's chromium (WebGL on SwiftShader): the page loads without a
// console error and draws, taps pop groups, the back key's prompt saves and a reload
// continues the saved board from the main menu, a fixed clock gives the desktop program's
// picture of the main menu and the same first board, and the page letterboxes at a high pixel ratio. Prints the figures of a first load
// and of a busy game. A game played to its end on the page served by a local pobbly-rankd posts
// its proof there, and the server's leaderboard marks its score verified.
//
// Environment: POBBLY_WEB_SITE (the built page, default build/web/site), POBBLY_DESKTOP (the
// desktop program, default build/debug/pobbly), POBBLY_RANKD (the rank server, default
// build/debug/server/pobbly-rankd), CHROMIUM (default: chromium on PATH).
import {test, before, after} from "node:test";
import assert from "node:assert/strict";
import {execFileSync, spawn} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {chromium} from "playwright-core";
import {serve} from "./serve.mjs";

const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const site = process.env.POBBLY_WEB_SITE || path.join(repo, "build/web/site");
const desktop = process.env.POBBLY_DESKTOP || path.join(repo, "build/debug/pobbly");
const rankd = process.env.POBBLY_RANKD || path.join(repo, "build/debug/server/pobbly-rankd");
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

let server, served, browser;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, "pobbly.wasm")), `no built page in ${site}: run scripts/web --build-only`);
  const s = await serve(site);
  server = s.server;
  served = {stats: s.stats, url: s.url};
  const executablePath = process.env.CHROMIUM || findOnPath("chromium");
  assert.ok(executablePath, "chromium is not on PATH (scripts/bootstrap installs it)");
  const args = ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await chromium.launch({executablePath, args});
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// A page in a fresh context (empty storage), with every console error and page error kept.
// finishedGuide: the storage starts as a player's who has finished the first-play guide (kept
// across reloads), so that new game starts an ordinary game.
async function openPage({query = "", viewport = {width: DESIGN_W, height: DESIGN_H}, scale = 1, context,
                         finishedGuide = false, url = served.url} = {}) {
  const ctx = context || (await browser.newContext({viewport, deviceScaleFactor: scale}));
  if (finishedGuide) {
    await ctx.addInitScript(() => {
      if (window.localStorage.getItem("pobbly.settings") === null)
        window.localStorage.setItem("pobbly.settings", JSON.stringify({jiaocheng: {i: 20}}));
    });
  }
  const page = await ctx.newPage();
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(url + query);
  await page.waitForFunction(() => window.pobblyReady === true, null, {timeout: 60000});
  return {page, ctx, errors};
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

test("the page loads without a console error, draws, and taps pop groups (at a high pixel ratio, letterboxed)", async () => {
  // A landscape window at twice the pixels: the game fits its height, centred, backed by 2x pixels.
  // The fixed clock seeds the boards, so the groups tapped below are the same on every run.
  const {page, ctx, errors} = await openPage({query: `?clock=${CLOCK}`, viewport: {width: 900, height: 600}, scale: 2,
                                              finishedGuide: true});
  const fit = await page.evaluate(() => {
    const c = document.getElementById("game"), r = c.getBoundingClientRect();
    return {w: c.width, h: c.height, left: r.left, top: r.top, cssW: r.width, cssH: r.height};
  });
  assert.equal(fit.cssH, 600);
  assert.equal(fit.cssW, Math.floor(600 * DESIGN_W / DESIGN_H));
  assert.equal(fit.w, fit.cssW * 2, "the canvas has the screen's pixels");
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

test("the back key's prompt saves the board and a reload continues it", async () => {
  const {page, ctx, errors} = await openPage({query: `?clock=${CLOCK}`, finishedGuide: true});
  await waitForMenu(page);
  await tap(page, NEW_GAME);
  await waitForPlay(page);
  const group = largestGroup((await state(page)).board.rows);
  await tap(page, group.at);
  await page.waitForTimeout(300);
  await waitForPlay(page);
  await page.keyboard.press("Escape");
  await page.waitForFunction((tag) => {
    const find = (n) => !n ? null : n.tag === tag ? n : (n.children || []).map(find).find(Boolean);
    const p = find(window.pobbly.state().scene);
    return p && p.position[0] === 240 && p.actions === undefined;
  }, TAG_QUIT_PROMPT, {timeout: 60000, polling: 100});
  const atPrompt = await state(page);
  // The prompt (500 x 340 at scale 0.85, centred at 240, 427) with its tick shown: Yes keeps it.
  const scale = 0.85;
  await tap(page, {x: 240 + (150 - 250) * scale, y: 427 + (65 - 170) * scale});
  await page.waitForFunction(() => window.pobbly.state().settings.CunDang === 1, null, {timeout: 60000, polling: 100});
  const saved = (await state(page)).settings;

  await page.reload();
  await page.waitForFunction(() => window.pobblyReady === true, null, {timeout: 60000});
  // Continue, from the main menu: the continued board is laid when play resumes, before its
  // first rise.
  await waitForMenu(page);
  await tap(page, CONTINUE);
  await waitForPlay(page);
  const reloaded = await state(page);
  assert.equal(reloaded.settings.CunDang, 1, "the saved game is still there after the reload");
  // Continue from the menu records "Enter" 200; every other key is as it was saved.
  assert.equal(reloaded.settings.Enter, 200);
  for (const [key, value] of Object.entries(saved))
    if (key !== "Enter") assert.deepEqual(reloaded.settings[key], value, `settings key ${key}`);
  assert.ok(reloaded.board, "the game scene continues");
  assert.deepEqual(reloaded.board.rows, atPrompt.board.rows, "the saved board, tile for tile");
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

test("a game played to its end posts its proof to the rank server serving the page, which marks the score verified", async () => {
  assert.ok(fs.existsSync(rankd), `no rank server at ${rankd} (POBBLY_RANKD)`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "pobbly-web-rankd-"));
  const key = "web proof key";
  const {server, base} = await startRankd(dir, key);
  try {
    // The page's key as the player's storage holds it (this build is configured with none), and
    // the first-play guide finished, so that new game starts an ordinary game.
    const context = await browser.newContext({viewport: {width: DESIGN_W, height: DESIGN_H}});
    await context.addInitScript((k) => window.localStorage.setItem("pobbly.sign-key", k), key);
    const {page, ctx, errors} = await openPage({context, url: `${base}/play/`, finishedGuide: true});
    const said = [];
    page.on("console", (m) => said.push(m.text()));
    // What went wrong, when something did: the game's log and the server's.
    const told = () => "\npage: " + said.join("\npage: ") + "\nserver: " +
                       fs.readFileSync(path.join(dir, "access.log"), "utf8").trim().split("\n").join("\nserver: ");
    const final = await playToTheEnd(page);
    assert.ok(final > 0, "the game scored");

    // The upload and the proof went to the page's origin; the proof is played again off the
    // request threads, and its verdict marks the board entry.
    assert.deepEqual(await firstEntryOnceVerified(base), {score: final, verified: true}, told());
    const metrics = await (await fetch(`${base}/metrics`)).text();
    assert.match(metrics, /pobbly_proofs_total\{result="verified"\} 1\b/);

    // And the leaderboard page shows the mark.
    const board = await ctx.newPage();
    await board.goto(`${base}/`);
    await board.waitForFunction(() => document.querySelector("#rows td.proof")?.textContent === "\u2714", null,
                                {timeout: 10000});
    assert.equal(await board.textContent("#rows td.score"), String(final));
    assert.deepEqual(errors, []);
    await ctx.close();
  } finally {
    await stopRankd(server);
    fs.rmSync(dir, {recursive: true, force: true});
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
