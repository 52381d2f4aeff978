// An office behind one address: USERS users, each a browser that keeps
// CONNECTIONS connections open, all from the one address SOURCE, open the
// login page and log in at the same moment. Every one must get in, and no
// request may be refused (5xx). Their accounts are registered first, each
// from an address of its own (127.0.1.x), so that the office's own address
// carries nothing but the logins.
//
//   node office.cjs BASE SOURCE USERS CONNECTIONS
//
// BASE is http://... (an app process directly) or https://... (nginx; the
// certificate is trusted through NODE_EXTRA_CA_CERTS). Prints one line of
// figures; exits 1 when a user could not log in or a request was refused.
'use strict';
const http = require('node:http');
const https = require('node:https');

const [base, source, usersText, connectionsText] = process.argv.slice(2);
const users = Number(usersText);
const connections = Number(connectionsText);
const target = new URL(base);
const client = target.protocol === 'https:' ? https : http;
const kTimeoutMs = 30000;
const statuses = new Map();  // status -> count, over the office's requests

function agentFrom(address, sockets) {
  return new client.Agent({ keepAlive: true, maxSockets: sockets, localAddress: address });
}

class Browser {
  constructor(name, agent) {
    this.name = name;
    this.agent = agent;
    this.cookies = new Map();
  }

  request(path, method = 'GET', form = null) {
    const headers = { Host: target.host };
    if (this.cookies.size) headers.Cookie = [...this.cookies].map(([k, v]) => `${k}=${v}`).join('; ');
    let body = '';
    if (form) {
      body = new URLSearchParams(form).toString();
      headers['Content-Type'] = 'application/x-www-form-urlencoded';
      headers['Content-Length'] = Buffer.byteLength(body);
    }
    return new Promise((resolve, reject) => {
      const req = client.request({ host: target.hostname, port: target.port, path, method, headers,
        agent: this.agent, timeout: kTimeoutMs }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          for (const line of res.headers['set-cookie'] || []) {
            const m = /^(wr_sid|wr_route)=([^;]*)/.exec(line);
            if (m) this.cookies.set(m[1], m[2]);
          }
          statuses.set(res.statusCode, (statuses.get(res.statusCode) || 0) + 1);
          resolve({ status: res.statusCode, text: Buffer.concat(chunks).toString() });
        });
      });
      req.on('timeout', () => req.destroy(new Error(`${method} ${path} timed out`)));
      req.on('error', reject);
      req.end(body);
    });
  }

  async page() {
    const { status, text } = await this.request('/');
    if (status !== 200) throw new Error(`${this.name}: GET / answered ${status}`);
    return { report: text.includes('id="grid1"'), t: /name="_t" value="([0-9a-f]*)"/.exec(text)?.[1],
             p: /name="_p" value="([0-9]*)"/.exec(text)?.[1] };
  }

  async event(shown, ev, fields) {
    const { status } = await this.request('/event', 'POST', { _t: shown.t, _p: shown.p, _ev: ev, ...fields });
    if (status !== 303 && status !== 200) throw new Error(`${this.name}: ${ev} answered ${status}`);
    return this.page();
  }
}

const name = (i) => `office${process.pid}u${i}`;

async function register(i) {
  const browser = new Browser(name(i), agentFrom(`127.0.1.${1 + (i % 250)}`, 1));
  const shown = await browser.page();
  await browser.event(shown, 'btnreg:click', { edt1: name(i), edt2: 'pw' });
  browser.agent.destroy();
}

// As a browser does: the page first, then what it loads beside it over all
// its connections at once (carrying the cookies the page set).
async function logIn(browser) {
  const shown = await browser.page();
  await Promise.all(Array.from({ length: connections }, () => browser.request('/static/wr.css')));
  const after = await browser.event(shown, 'btn1:click', { edt1: browser.name, edt2: 'pw' });
  if (!after.report) throw new Error(`${browser.name} is not logged in`);
  return browser;
}

async function main() {
  for (let i = 0; i < users; i += 50) {
    await Promise.all(Array.from({ length: Math.min(50, users - i) }, (_, k) => register(i + k)));
  }
  statuses.clear();
  const started = Date.now();
  const browsers = Array.from({ length: users }, (_, i) => new Browser(name(i), agentFrom(source, connections)));
  const results = await Promise.allSettled(browsers.map(logIn));
  const seconds = (Date.now() - started) / 1000;
  const failed = results.filter((r) => r.status === 'rejected');
  const refused = [...statuses].filter(([s]) => s >= 500).reduce((sum, [, n]) => sum + n, 0);
  const open = browsers.reduce((sum, b) => sum + Object.values(b.agent.sockets).flat().length +
    Object.values(b.agent.freeSockets).flat().length, 0);
  console.log(`${users} users x ${connections} connections from ${source}: ${users - failed.length} logged in ` +
    `in ${seconds.toFixed(1)} s, ${open} connections open, answers ${JSON.stringify(Object.fromEntries(statuses))}`);
  for (const f of failed.slice(0, 5)) console.log(`  ${f.reason.message}`);
  for (const b of browsers) b.agent.destroy();
  process.exit(failed.length === 0 && refused === 0 ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
