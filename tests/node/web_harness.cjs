// Shared by the browser tests: starts the weekly-report server on a free
// port over a fresh SQLite file (or the MariaDB of WR_TEST_MYSQL_URL), and
// launches Debian's chromium through playwright-core.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const SERVER = process.env.WEEKLY_REPORT;

// The databases to run on: SQLite always, MariaDB when configured. In CI the
// MariaDB run is mandatory.
function backends() {
  const list = [{ name: 'sqlite' }];
  const url = process.env.WR_TEST_MYSQL_URL;
  const password = process.env.WR_TEST_MYSQL_PASSWORD;
  if (url && password) {
    list.push({ name: 'mariadb', url, password });
  } else if (process.env.CI) {
    throw new Error('CI is set but WR_TEST_MYSQL_URL / WR_TEST_MYSQL_PASSWORD are missing');
  }
  return list;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function waitForHttp(base, child, log) {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`server exited with ${child.exitCode}:\n${log()}`);
    try {
      const res = await fetch(base + '/static/wr.css');
      if (res.ok) return;
    } catch (e) { /* not up yet */ }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`server did not start:\n${log()}`);
}

// Starts a server; options: backend, sessionTimeout (seconds).
async function startServer(backend, options = {}) {
  if (!SERVER) throw new Error('WEEKLY_REPORT (the server binary) is not set');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wr-e2e-'));
  const env = { ...process.env,
    WEEKLY_REPORT_PASSWORD_COST: 'min',
    WEEKLY_REPORT_INITIAL_PASSWORD: '1',
    WEEKLY_REPORT_LOG_LEVEL: 'warn',
    // A script fills a grid page by posting twenty-odd tasks in a row, faster
    // than any person does.
    WEEKLY_REPORT_ACCOUNTS_ACTION_BURST: '100',
    TMPDIR: dir };
  if (backend.name === 'mariadb') {
    env.WEEKLY_REPORT_DB_URL = backend.url;
    env.WEEKLY_REPORT_DB_PASSWORD = backend.password;
  } else {
    env.WEEKLY_REPORT_DB_URL = 'sqlite:' + path.join(dir, 'weekly.sqlite');
  }
  if (options.sessionTimeout) env.WEEKLY_REPORT_SESSION_TIMEOUT = String(options.sessionTimeout);
  for (let attempt = 0; ; attempt++) {
    const port = await freePort();
    let output = '';
    const child = spawn(SERVER, ['--port', String(port), '--bind', '127.0.0.1'], { env, cwd: dir });
    child.stdout.on('data', (d) => { output += d; });
    child.stderr.on('data', (d) => { output += d; });
    const base = `http://127.0.0.1:${port}`;
    try {
      await waitForHttp(base, child, () => output);
    } catch (e) {
      child.kill('SIGTERM');
      if (attempt < 2 && /Cannot listen/.test(output)) continue;
      throw e;
    }
    return {
      base,
      dir,
      async stop() {
        if (child.exitCode === null) {
          const exited = new Promise((r) => child.once('exit', r));
          child.kill('SIGTERM');
          await exited;
        }
        fs.rmSync(dir, { recursive: true, force: true });
        return output;
      },
    };
  }
}

async function launchBrowser() {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: ARGS });
}

// A fresh browser profile (its own cookies); phone: 375 px wide touch screen.
async function newContext(browser, { phone = false } = {}) {
  if (!phone) return browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  return browser.newContext({
    viewport: { width: 375, height: 740 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148',
    acceptDownloads: true,
  });
}

// Records every alert of a page and accepts it.
function watchAlerts(page) {
  const alerts = [];
  page.on('dialog', async (dialog) => { alerts.push(dialog.message()); await dialog.accept(); });
  return alerts;
}

// Clicks and waits for the page the server shows after the event (POST, 303, GET).
async function act(page, selector) {
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click(selector)]);
}

// Waits until `count` alerts have been seen (they come right after the load).
async function alertsAfter(alerts, count) {
  const deadline = Date.now() + 15000;
  while (alerts.length < count && Date.now() < deadline) await new Promise((r) => setTimeout(r, 25));
  return alerts.slice();
}

// Registers and logs in a new user; the page ends on the report page.
async function loginNewUser(page, prefix = 'u') {
  const user = uniqueName(prefix);
  await page.fill('#edt1', user);
  await page.fill('#edt2', 'pw');
  await act(page, '#btnreg');
  await page.fill('#edt1', user);
  await page.fill('#edt2', 'pw');
  await act(page, '#btn1');
  if (!(await page.isVisible('#grid1'))) throw new Error(`login of ${user} failed`);
  return user;
}

// The texts of the grid's rows on the page shown, cell by cell.
async function gridRows(page) {
  return page.$$eval('#grid1 tbody tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
}

function uniqueName(prefix) {
  return `${prefix}${Date.now().toString(36)}${Math.floor(Math.random() * 1e6).toString(36)}`;
}

function screenshotDir() {
  const dir = path.join(process.env.WR_BUILD_DIR || os.tmpdir(), 'screenshots');
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

module.exports = { backends, startServer, launchBrowser, newContext, watchAlerts, act, alertsAfter, uniqueName,
  loginNewUser, gridRows,
  screenshotDir };
