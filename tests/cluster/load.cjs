// Logged-in sessions posting through nginx, and what each of them saw.
//
//   node load.cjs BASE APP1_URL APP2_URL SESSIONS_PER_APP SECONDS OUT_DIR [any]
//
// Sets up sessions until each app process holds SESSIONS_PER_APP of them
// (nginx places a session by its cookie; with "any", twice that many
// wherever they land), writes OUT_DIR/ready, then every
// session posts in a loop for SECONDS. A post is acknowledged when the page
// after it shows the new task. A session that finds the login page instead
// logs in again. Writes OUT_DIR/sessions.json (per session: its process, a
// log of what happened, with times) and OUT_DIR/acked.txt (the acknowledged
// projects) and OUT_DIR/stats.json (requests of the loop: count, per second,
// p50 and p99 in ms). The certificate is trusted through NODE_EXTRA_CA_CERTS.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const [base, app1, app2, perAppText, secondsText, outDir, placing] = process.argv.slice(2);
const anywhere = placing === 'any';
const latencies = [];  // ms, of every request made by the loops
let measuring = false;
const perApp = Number(perAppText);
const seconds = Number(secondsText);
const kRequestTimeoutMs = 15000;
// A pause between a session's posts (LOAD_PAUSE_MS, default 50); 0 for the benchmark.
const kPauseMs = Number(process.env.LOAD_PAUSE_MS ?? 50);

class Session {
  constructor(name) {
    this.name = name;
    this.cookies = new Map();  // the app's wr_sid and wr_resume, nginx's wr_route
    this.events = [];  // [ms since epoch, kind, detail]
    this.acked = [];
  }

  note(kind, detail = '') { this.events.push([Date.now(), kind, detail]); }

  async request(url, method = 'GET', form = null, keepCookie = true) {
    const headers = {};
    // A probe (keepCookie false) asks whether a process holds the session:
    // it must not bring the session back there with the resume token.
    const sent = [...this.cookies].filter(([k]) => keepCookie || k !== 'wr_resume');
    if (sent.length) headers.Cookie = sent.map(([k, v]) => `${k}=${v}`).join('; ');
    let body;
    if (form) {
      headers['Content-Type'] = 'application/x-www-form-urlencoded';
      body = new URLSearchParams(form).toString();
    }
    const started = performance.now();
    let res;
    let text;
    try {
      res = await fetch(url, { method, headers, body, redirect: 'manual',
        signal: AbortSignal.timeout(kRequestTimeoutMs) });
      text = await res.text();
    } catch (e) {
      // Named by its request: the checks tell a failed GET from a failed post.
      throw new Error(`${method} ${new URL(url).pathname}: ${e.cause?.code || e.message || e}`);
    }
    // Counted when served: a quick refusal (503) is no request served.
    if (measuring && res.status < 500) latencies.push(performance.now() - started);
    if (keepCookie) {
      for (const line of res.headers.getSetCookie()) {
        const m = /^(wr_sid|wr_route|wr_resume)=([^;]*)/.exec(line);
        if (m && /Max-Age=0/.test(line)) this.cookies.delete(m[1]);
        else if (m) this.cookies.set(m[1], m[2]);
      }
    }
    return { status: res.status, text };
  }

  // The page shown now: which one, and the fields an event needs.
  async page(root = base) {
    const { status, text } = await this.request(root + '/');
    if (status !== 200) throw new Error(`GET / answered ${status}`);
    const token = /name="_t" value="([0-9a-f]*)"/.exec(text);
    const id = /name="_p" value="([0-9]*)"/.exec(text);
    return { text, report: text.includes('id="grid1"'), t: token && token[1], p: id && id[1] };
  }

  async event(shown, ev, fields) {
    const { status } = await this.request(base + '/event', 'POST', { _t: shown.t, _p: shown.p, _ev: ev, ...fields });
    if (status !== 303 && status !== 200) throw new Error(`POST /event (${ev}) answered ${status}`);
    return this.page();
  }

  async login(register) {
    let shown = await this.page();
    if (register) shown = await this.event(shown, 'btnreg:click', { edt1: this.name, edt2: 'pw' });
    shown = await this.event(shown, 'btn1:click', { edt1: this.name, edt2: 'pw' });
    if (!shown.report) throw new Error(`${this.name} could not log in`);
    return shown;
  }

  // Which app process holds this session: asked of each process directly.
  async home() {
    for (const [index, root] of [[1, app1], [2, app2]]) {
      const { text } = await this.request(root + '/', 'GET', null, false);
      if (text.includes('id="grid1"')) return index;
    }
    return 0;
  }

  async loop(until) {
    let n = 0;
    while (Date.now() < until) {
      try {
        let shown = await this.page();
        if (!shown.report) {
          this.note('login-page');
          shown = await this.login(false);
          this.note('logged-in');
        }
        const project = `${this.name}-${++n}`;
        shown = await this.event(shown, 'btnpost:click', { edt1: project });
        if (shown.report && shown.text.includes(`>${project}<`)) {
          this.acked.push(project);
          this.note('acked', project);
        } else {
          this.note(shown.report ? 'not-shown' : 'login-page-after-post', project);
        }
      } catch (e) {
        this.note('error', String(e.message || e));
        await new Promise((r) => setTimeout(r, 200));
      }
      if (kPauseMs > 0) await new Promise((r) => setTimeout(r, kPauseMs));
    }
  }
}

// How often each kind of failure happened, with its first few details.
function failureSamples(sessions) {
  const kinds = {};
  for (const s of sessions) {
    for (const [, kind, detail] of s.events) {
      if (kind === 'acked' || kind === 'logged-in') continue;
      const entry = kinds[kind] || (kinds[kind] = { count: 0, samples: [] });
      entry.count++;
      if (entry.samples.length < 3 && !entry.samples.includes(detail)) entry.samples.push(detail);
    }
  }
  return kinds;
}

async function main() {
  const stamp = Date.now().toString(36);
  const placed = { 1: [], 2: [] };
  let sessions = [];
  if (anywhere) {
    // Logged in a few at a time: behind nginx every login comes from one
    // address, and the throttle counts an attempt under way as a failure of
    // that address until it succeeds (5 are free).
    for (let i = 0; i < 2 * perApp; i += 4) {
      const batch = [];
      for (let j = i; j < Math.min(i + 4, 2 * perApp); j++) batch.push(new Session(`ld${stamp}x${j}`));
      await Promise.all(batch.map((s) => s.login(true)));
      sessions.push(...batch);
    }
  } else {
    for (let i = 0; (placed[1].length < perApp || placed[2].length < perApp) && i < perApp * 12; i++) {
      const s = new Session(`ld${stamp}x${i}`);
      await s.login(true);
      s.app = await s.home();
      if (s.app && placed[s.app].length < perApp) placed[s.app].push(s);
    }
    if (placed[1].length < perApp || placed[2].length < perApp) {
      throw new Error(`sessions placed: ${placed[1].length} on app 1, ${placed[2].length} on app 2`);
    }
    sessions = [...placed[1], ...placed[2]];
  }
  fs.writeFileSync(path.join(outDir, 'ready'), String(Date.now()));
  measuring = true;
  const begun = performance.now();
  const until = Date.now() + seconds * 1000;
  await Promise.all(sessions.map((s) => s.loop(until)));
  const elapsed = (performance.now() - begun) / 1000;
  measuring = false;
  latencies.sort((a, b) => a - b);
  const at = (q) => latencies.length ? latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))] : 0;
  fs.writeFileSync(path.join(outDir, 'stats.json'), JSON.stringify({
    sessions: sessions.length, requests: latencies.length, per_second: latencies.length / elapsed,
    p50_ms: at(0.5), p99_ms: at(0.99),
    failed: sessions.reduce((n, s) => n + s.events.filter(([, k]) => k !== 'acked' && k !== 'logged-in').length, 0),
    failures: failureSamples(sessions),
  }));
  fs.writeFileSync(path.join(outDir, 'sessions.json'),
    JSON.stringify(sessions.map((s) => ({ name: s.name, app: s.app, events: s.events, acked: s.acked }))));
  fs.writeFileSync(path.join(outDir, 'acked.txt'), sessions.flatMap((s) => s.acked).join('\n') + '\n');
}

main().catch((e) => { console.error(e); process.exit(1); });
