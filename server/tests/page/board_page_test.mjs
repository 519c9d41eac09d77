// The leaderboard page in a real Chromium (Debian's, found on PATH) driven by Playwright,
// against a real pobbly-rankd: order, paging, search, refresh after an upload, names shown as
// text, and the mark of a score the server has seen played (a bot's game, played by
// rankd_bot_game, whose proof the server played again) with the link to watch its game.
//   node board_page_test.mjs PATH_TO_POBBLY_RANKD [SCREENSHOT.png [PATH_TO_RANKD_BOT_GAME]]
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';

const [rankd, screenshot, botGame] = process.argv.slice(2);
assert.ok(rankd, 'usage: node board_page_test.mjs PATH_TO_POBBLY_RANKD [SCREENSHOT.png]');
const key = 'page-test-key';
const work = mkdtempSync(join(tmpdir(), 'rankd-page-'));
const ready = join(work, 'ready');
const server = spawn(rankd, ['--listen', '127.0.0.1:0', '--store', `sqlite:${join(work, 'board.db')}`,
  '--ready-file', ready, '--access-log', 'off', '--rate-device', '0', '--rate-address', '0',
  '--threads', '2'], { env: { ...process.env, POBBLY_SIGN_KEY: key }, stdio: ['ignore', 'inherit', 'inherit'] });

let browser;
let passed = 0;
let failed = 0;
async function check(name, body) {
  try {
    await body();
    passed++;
    console.log(`ok - ${name}`);
  } catch (e) {
    failed++;
    console.log(`not ok - ${name}\n${e.stack}`);
  }
}

function deviceId(n) { return n.toString(16).padStart(32, '0'); }
function enc(value) {
  // Every byte outside the unreserved set percent-encoded, as the game sends it.
  return Array.from(new TextEncoder().encode(value), (b) => {
    const c = String.fromCharCode(b);
    return /[A-Za-z0-9\-._~]/.test(c) ? c : '%' + b.toString(16).toUpperCase().padStart(2, '0');
  }).join('');
}
let base;
let tick = 0;
async function upload(device, score, name) {
  const imei = deviceId(device);
  const t = String(Math.floor(Date.now() / 1000) - (tick++ % 200));
  const sign = createHmac('sha256', key).update(`imei=${imei}&score=${score}&name=${name}&t=${t}`).digest('hex');
  const reply = await fetch(`${base}/tools/tkxq/setrank.php?imei=${imei}&score=${score}&name=${enc(name)}&t=${t}&sign=${sign}`);
  const body = await reply.text();
  assert.equal(reply.status, 200, body);
}
async function names(page) {
  return page.$$eval('#rows td.name', (cells) => cells.map((c) => c.textContent));
}

try {
  for (let i = 0; i < 500 && !existsSync(ready); i++) await new Promise((r) => setTimeout(r, 10));
  base = 'http://' + readFileSync(ready, 'utf8').trim();

  await upload(1, 300, 'Alice');
  await upload(2, 200, '<b>x</b>');
  await upload(3, 100, 'Bob');
  await upload(4, 200, '<img src=x onerror=alert(1)>'.slice(0, 10));

  const executablePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await chromium.launchPersistentContext(mkdtempSync(join(work, 'profile-')), {
    executablePath, args, headless: true });
  const page = await browser.newPage();
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  await page.goto(`${base}/?refresh=1`);
  await page.waitForSelector('#rows tr');

  await check('shows the uploaded names in order with places and scores', async () => {
    assert.deepEqual(await names(page), ['Alice', '<b>x</b>', '<img src=x', 'Bob']);
    const places = await page.$$eval('#rows td.place', (c) => c.map((x) => x.textContent));
    const scores = await page.$$eval('#rows td.score', (c) => c.map((x) => x.textContent));
    assert.deepEqual(places, ['1', '2', '3', '4']);
    assert.deepEqual(scores, ['300', '200', '200', '100']);
  });

  await check('names are text, never markup', async () => {
    assert.equal(await page.locator('#rows b').count(), 0);
    assert.equal(await page.locator('#rows img').count(), 0);
    assert.deepEqual(dialogs, []);
  });

  await check('refreshes by itself after a new upload', async () => {
    await upload(5, 1000, 'Zed');
    await page.waitForFunction(() => document.querySelector('#rows td.name')?.textContent === 'Zed',
      null, { timeout: 5000 });
  });

  await check('pages through more than 100 players', async () => {
    for (let i = 0; i < 102; i++) await upload(100 + i, 50 - (i % 50), `p${String(i).padStart(3, '0')}`);
    await page.waitForFunction(() => document.querySelector('#pages').textContent === 'Page 1 of 2',
      null, { timeout: 5000 });
    assert.equal((await names(page)).length, 100);
    assert.equal(await page.locator('#previous').isDisabled(), true);
    await page.click('#next');
    await page.waitForFunction(() => document.querySelector('#pages').textContent === 'Page 2 of 2');
    const places = await page.$$eval('#rows td.place', (c) => c.map((x) => x.textContent));
    assert.deepEqual(places, ['101', '102', '103', '104', '105', '106', '107']);
    assert.equal(await page.locator('#next').isDisabled(), true);
    await page.click('#previous');
    await page.waitForFunction(() => document.querySelector('#pages').textContent === 'Page 1 of 2');
  });

  await check('searches by name, keeping the places', async () => {
    await page.fill('#query', 'bO');
    await page.click('#search button[type=submit]');
    await page.waitForFunction(() => document.querySelectorAll('#rows tr').length === 1);
    assert.deepEqual(await names(page), ['Bob']);
    assert.equal(await page.textContent('#rows td.place'), '5');
    await page.fill('#query', '<b>');
    await page.click('#search button[type=submit]');
    await page.waitForFunction(() => document.querySelector('#rows td.name')?.textContent === '<b>x</b>');
    await page.click('#clear');
    await page.waitForFunction(() => document.querySelectorAll('#rows tr').length === 100);
  });

  if (botGame) {
    await check('marks the score of a game the server has seen played, and only that one', async () => {
      const port = base.split(':').pop();
      const out = execFileSync(botGame, [port, '7'], { encoding: 'utf8', env: { ...process.env, POBBLY_SIGN_KEY: key } });
      const game = JSON.parse(out);
      assert.equal(game.answered, true, out);
      // The upload is stored first and the proof's verdict after it: the mark comes with a later refresh.
      await page.waitForFunction(() => document.querySelector('#rows td.proof')?.textContent === '\u2714',
        null, { timeout: 5000 });
      const rows = await page.$$eval('#rows tr', (trs) => trs.slice(0, 3).map((tr) =>
        [tr.querySelector('td.name').textContent, tr.querySelector('td.score').textContent,
          tr.querySelector('td.proof').textContent]));
      assert.deepEqual(rows, [['bot', String(game.score), '\u2714'], ['Zed', '1000', ''], ['Alice', '300', '']]);
    });

    // This server serves no web build, so the link is to the game's proof, not to a page that is not there.
    await check('links the verified row, and only it, to its game kept on the server', async () => {
      const top = await (await fetch(`${base}/api/top?limit=1`)).json();
      assert.match(top.entries[0].game, /^[0-9a-f]{32}$/);
      const links = await page.$$eval('#rows td.watch a', (as) => as.map((a) =>
        [a.closest('tr').querySelector('td.name').textContent, a.getAttribute('href'), a.textContent]));
      assert.deepEqual(links, [['bot', `/api/game/${top.entries[0].game}`, 'proof']]);
      assert.equal((await fetch(`${base}/play/`, { method: 'HEAD' })).status, 404);
      const kept = await fetch(`${base}/api/game/${top.entries[0].game}`);
      assert.equal(kept.status, 200);
      assert.equal(kept.headers.get('content-type'), 'application/octet-stream');
    });
  }

  if (screenshot) await page.screenshot({ path: screenshot, fullPage: false });
} catch (e) {
  failed++;
  console.log(`not ok - setting up\n${e.stack}`);
} finally {
  if (browser) await browser.close();
  server.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
