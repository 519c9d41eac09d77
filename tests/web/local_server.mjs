// The page as a player gets it: scripts/web --serve-only (pobbly-rankd --web, with a signing key
// it makes once in a fresh data folder), and in front of it a plain TCP relay that counts the
// bytes the server sends and can cut the network.
import {spawn} from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");

// Starts scripts/web --serve-only on a free port with its own data folder; resolves to
// {url (the game's address, ending in /play/), base, dataDir, stop()}.
export async function startScriptsWeb({rankd = process.env.POBBLY_RANKD} = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "pobbly-web-home-"));
  const env = {...process.env, PORT: "0", HOST: "127.0.0.1", XDG_DATA_HOME: home, ASAN_OPTIONS: "detect_leaks=0"};
  delete env.POBBLY_SIGN_KEY;
  if (rankd) env.POBBLY_RANKD = rankd;
  const child = spawn(path.join(repo, "scripts/web"), ["--serve-only"], {cwd: repo, env, stdio: ["ignore", "pipe", "pipe"]});
  let out = "", err = "";
  child.stderr.on("data", (d) => { err += d; });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("scripts/web did not start:\n" + out + err)), 60000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = /the game at (http:\/\/\S+\/play\/)/.exec(out);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.once("exit", (code) => { clearTimeout(timer); reject(new Error(`scripts/web ended (${code}):\n` + out + err)); });
  });
  const stop = async () => {
    if (child.exitCode === null) {
      child.kill("SIGTERM");
      await new Promise((r) => child.exitCode !== null ? r() : child.once("exit", r));
    }
    fs.rmSync(home, {recursive: true, force: true});
  };
  return {url, base: url.replace(/\/play\/$/, ""), dataDir: path.join(home, "pobbly"), output: () => out + err, stop};
}

// A relay on a free loopback port to `target` ("http://host:port..."): stats.bytesToBrowser
// counts what the server sent; cut() closes the relay and every connection through it, as a
// network gone away; close() the same, at the end.
export function relay(target) {
  const {hostname, port} = new URL(target);
  const stats = {bytesToBrowser: 0};
  const sockets = new Set();
  const server = net.createServer((client) => {
    const upstream = net.connect(Number(port), hostname);
    sockets.add(client);
    sockets.add(upstream);
    upstream.on("data", (d) => { stats.bytesToBrowser += d.length; });
    client.pipe(upstream);
    upstream.pipe(client);
    const end = () => { client.destroy(); upstream.destroy(); sockets.delete(client); sockets.delete(upstream); };
    client.on("error", end).on("close", end);
    upstream.on("error", end).on("close", end);
  });
  const cut = () => new Promise((resolve) => {
    for (const s of sockets) s.destroy();
    sockets.clear();
    server.close(() => resolve());
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({url: target.replace(/\/\/[^/]+/, `//127.0.0.1:${server.address().port}`), stats, cut, close: cut});
    });
  });
}
