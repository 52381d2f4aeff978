// Judges what the sessions of load.cjs saw around a failure, prints the
// figures, and exits 1 when a promise was broken.
//   node check.cjs failover OUT_DIR APP_KILLED_MS NODE_STOPPED_MS
//     app 1 (its sessions) was killed, then app 2's node was stopped
//   node check.cjs roll OUT_DIR      both processes were restarted in turn
//   node check.cjs crash OUT_DIR NODE_CRASHED_MS   app 2's node was killed
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const [mode, outDir, ...times] = process.argv.slice(2);
const sessions = JSON.parse(fs.readFileSync(path.join(outDir, 'sessions.json'), 'utf8'));
// A killed process's users are served, signed in, by another within this.
const kMaxMoveMs = 1000;
// The request under way on the stopped node's connection may fail; the
// next one must not.
const kMaxFailuresPerSurvivor = 1;

const count = (s, kinds) => s.events.filter(([, k]) => kinds.includes(k)).length;
const loggedOut = (s) => count(s, ['login-page', 'login-page-after-post']);
// load.cjs names the request of each error ("GET /: ...", "POST /event: ...").
const failedGets = (s) => s.events.filter(([, k, detail]) => k === 'error' && detail.startsWith('GET '));
const unexpected = (s) => JSON.stringify(s.events.filter(([, k]) => k !== 'acked'));

function failover(killed, stopped) {
  const problems = [];
  const gaps = [];  // ms from the kill to each app 1 session's first post acknowledged after it
  const summary = { 1: { acked: 0, failed: 0, relogins: 0 }, 2: { acked: 0, failed: 0, relogins: 0 } };
  for (const s of sessions) {
    const sum = summary[s.app];
    sum.acked += s.acked.length;
    sum.failed += count(s, ['error', 'not-shown', 'login-page-after-post']);
    sum.relogins += count(s, ['logged-in']);
    if (s.app === 2) {
      if (loggedOut(s) > 0) problems.push(`${s.name} (app 2) lost its session`);
      const failed = count(s, ['error', 'not-shown']);
      if (failed > kMaxFailuresPerSurvivor) problems.push(`${s.name} (app 2) failed ${failed} times: ${unexpected(s)}`);
      if (!s.events.some(([t, k]) => k === 'acked' && t > stopped)) problems.push(`${s.name} (app 2) posted nothing after its node stopped`);
      continue;
    }
    // Its resume token takes it, signed in, to the other process.
    if (loggedOut(s) > 0) problems.push(`${s.name} (app 1) was logged out`);
    if (failedGets(s).length > 0) problems.push(`${s.name} (app 1): a GET failed: ${unexpected(s)}`);
    const served = s.events.find(([t, k]) => k === 'acked' && t > killed);
    if (!served) {
      problems.push(`${s.name} (app 1) posted nothing after its process was killed`);
      continue;
    }
    gaps.push(served[0] - killed);
    if (served[0] - killed > kMaxMoveMs) problems.push(`${s.name} (app 1) was served again only ${served[0] - killed} ms after the kill`);
  }
  console.log(`  app 1 sessions: ${summary[1].acked} posts acknowledged, ${summary[1].failed} failed, ${summary[1].relogins} logins again`);
  if (gaps.length) console.log(`  app 1 sessions served by app 2, signed in, at most ${Math.max(...gaps)} ms after the kill`);
  console.log(`  app 2 sessions: ${summary[2].acked} posts acknowledged, ${summary[2].failed} failed, ${summary[2].relogins} logins again`);
  return problems;
}

function roll() {
  const total = (kinds) => sessions.reduce((sum, s) => sum + count(s, kinds), 0);
  const failedGetCount = sessions.reduce((sum, s) => sum + failedGets(s).length, 0);
  console.log(`  ${total(['acked'])} posts acknowledged, ${total(['error', 'not-shown'])} failed ` +
    `(${failedGetCount} of them GETs), ${total(['login-page', 'login-page-after-post'])} login pages seen`);
  return sessions.filter((s) => loggedOut(s) > 0).map((s) => `${s.name} (app ${s.app}) saw the login page: ${unexpected(s)}`);
}

function crash(crashed) {
  const problems = [];
  const gaps = [];
  for (const s of sessions.filter((x) => x.app === 2)) {
    const acked = s.events.filter(([, k]) => k === 'acked').map(([t]) => t);
    const after = acked.find((t) => t > crashed);
    if (after === undefined) {
      problems.push(`${s.name} (app 2) posted nothing after its node crashed`);
      continue;
    }
    gaps.push(after - Math.max(...acked.filter((t) => t <= crashed)));
  }
  if (gaps.length) console.log(`  app 2 users waited at most ${Math.max(...gaps)} ms for a post across the crash of its node`);
  return problems;
}

const judges = { failover: () => failover(Number(times[0]), Number(times[1])), roll, crash: () => crash(Number(times[0])) };
if (!judges[mode]) {
  console.error(`unknown mode ${mode}`);
  process.exit(2);
}
const problems = judges[mode]();
for (const p of problems) console.error('  ' + p);
process.exit(problems.length ? 1 : 0);
