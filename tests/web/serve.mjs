// A static file server for the built page, on a port of the system's choosing (port 0), with
// a count of the bytes it sent (the first load's size).
import http from "node:http";
import fs from "node:fs";
import path from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
};

export function serve(root, port = 0, host = "127.0.0.1") {
  const stats = {bytes: 0, requests: 0};
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://localhost");
    let rel = decodeURIComponent(url.pathname);
    if (rel.endsWith("/")) rel += "index.html";
    const file = path.join(root, path.normalize(rel).replace(/^(\.\.[/\\])+/, ""));
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, {"content-type": "text/plain"});
      res.end("not found");
      return;
    }
    const body = fs.readFileSync(file);
    stats.bytes += body.length;
    stats.requests += 1;
    res.writeHead(200, {"content-type": TYPES[path.extname(file)] || "application/octet-stream",
                        "content-length": body.length, "cache-control": "no-cache"});
    res.end(body);
  });
  return new Promise((resolve) => {
    server.listen(port, host, () => resolve({server, stats, url: `http://${host}:${server.address().port}/`}));
  });
}

// node serve.mjs ROOT [PORT]: serves until stopped.
if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname)) {
  const root = path.resolve(process.argv[2] || ".");
  const {url} = await serve(root, Number(process.argv[3] || 8000), process.argv[4] || "127.0.0.1");
  console.log(`serving ${root} at ${url}`);
}
