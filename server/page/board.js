// The leaderboard: pages of 100 records from /api/top, a search by name, and a refresh every
// few seconds ("?refresh=N" sets the seconds). Names are put in as text, never as markup. A
// verified score (its game's proof played again on the server) is marked with a tick, and links
// to its game, watched in the web build (/play/?watch=<id>), when the server keeps it; a server
// that serves no web build links the game's proof itself, for `pobbly --watch`.
(function () {
  'use strict';
  const pageSize = 100;
  const params = new URLSearchParams(location.search);
  const refreshSeconds = Math.max(1, Number(params.get('refresh')) || 5);
  const state = { offset: 0, query: '', total: 0, webBuild: false };
  const el = (id) => document.getElementById(id);

  function cell(text, className) {
    const td = document.createElement('td');
    td.textContent = String(text);
    if (className) td.className = className;
    return td;
  }

  // The link to watch a kept game, or to its proof where no web build is served; nothing for an
  // entry without one.
  function watchCell(entry) {
    const td = cell('', 'watch');
    if (entry.verified && /^[0-9a-f]{32}$/.test(entry.game || '')) {
      const link = document.createElement('a');
      if (state.webBuild) {
        link.href = '/play/?watch=' + entry.game;
        link.textContent = 'watch';
        link.title = 'Watch this game played again, as it was played';
      } else {
        link.href = '/api/game/' + entry.game;
        link.download = entry.game + '.proof';
        link.textContent = 'proof';
        link.title = 'The game\'s proof, to watch with pobbly --watch (this server serves no web build)';
      }
      td.append(link);
    }
    return td;
  }

  function render(data) {
    state.total = data.total;
    const rows = el('rows');
    const fresh = document.createDocumentFragment();
    for (const entry of data.entries) {
      const tr = document.createElement('tr');
      const proof = cell(entry.verified ? '\u2714' : '', 'proof');
      if (entry.verified) proof.title = 'The game was played again on the server and ended with this score';
      tr.append(cell(entry.place, 'place'), cell(entry.name, 'name'), cell(entry.score, 'score'), proof,
        watchCell(entry));
      if (entry.verified) tr.className = 'verified';
      fresh.append(tr);
    }
    rows.replaceChildren(fresh);
    const pages = Math.max(1, Math.ceil(data.total / pageSize));
    el('pages').textContent = 'Page ' + (Math.floor(state.offset / pageSize) + 1) + ' of ' + pages;
    el('previous').disabled = state.offset === 0;
    el('next').disabled = state.offset + pageSize >= data.total;
    el('summary').textContent = state.query
      ? data.total + ' players named like "' + state.query + '"'
      : data.total + ' players';
    el('summary').className = '';
    el('updated').textContent = 'Updated ' + new Date().toLocaleTimeString();
  }

  async function load() {
    let url = '/api/top?offset=' + state.offset + '&limit=' + pageSize;
    if (state.query) url += '&q=' + encodeURIComponent(state.query);
    try {
      const reply = await fetch(url, { cache: 'no-store' });
      if (!reply.ok) throw new Error('the server answered ' + reply.status);
      render(await reply.json());
    } catch (e) {
      el('summary').textContent = 'Cannot load the board: ' + e.message;
      el('summary').className = 'error';
    }
  }

  el('search').addEventListener('submit', (event) => {
    event.preventDefault();
    state.query = el('query').value.trim();
    state.offset = 0;
    load();
  });
  el('clear').addEventListener('click', () => {
    el('query').value = '';
    state.query = '';
    state.offset = 0;
    load();
  });
  el('previous').addEventListener('click', () => {
    state.offset = Math.max(0, state.offset - pageSize);
    load();
  });
  el('next').addEventListener('click', () => {
    if (state.offset + pageSize < state.total) state.offset += pageSize;
    load();
  });
  // Whether the web build is served here decides where the watch links go; the board loads once
  // that is known, either way.
  fetch('/play/', { method: 'HEAD', cache: 'no-store' })
    .then((reply) => { state.webBuild = reply.ok; }, () => {})
    .finally(() => {
      load();
      setInterval(load, refreshSeconds * 1000);
    });
})();
