// Judges what the sessions of load.cjs saw around the failures.
//   node check.cjs OUT_DIR APP_KILLED_MS NODE_STOPPED_MS
// The killed process held the sessions of app 1; the stopped node was app 2's.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const [outDir, killedText, stoppedText] = process.argv.slice(2);
const killed = Number(killedText);
const stopped = Number(stoppedText);
const kMaxFailuresPerSurvivor = 2;  // the requests under way while its node left
const sessions = JSON.parse(fs.readFileSync(path.join(outDir, 'sessions.json'), 'utf8'));
const problems = [];
const summary = { 1: { acked: 0, failed: 0, relogins: 0 }, 2: { acked: 0, failed: 0, relogins: 0 } };

for (const s of sessions) {
  const count = (kinds) => s.events.filter(([, k]) => kinds.includes(k)).length;
  const sum = summary[s.app];
  sum.acked += s.acked.length;
  sum.failed += count(['error', 'not-shown', 'login-page-after-post']);
  sum.relogins += count(['logged-in']);
  if (s.app === 2) {
    if (count(['login-page', 'login-page-after-post']) > 0) problems.push(`${s.name} (app 2) lost its session`);
    const failed = count(['error', 'not-shown']);
    if (failed > kMaxFailuresPerSurvivor) {
      problems.push(`${s.name} (app 2) failed ${failed} times: ${JSON.stringify(s.events.filter(([, k]) => k !== 'acked'))}`);
    }
    if (!s.events.some(([t, k]) => k === 'acked' && t > stopped)) problems.push(`${s.name} (app 2) posted nothing after its node stopped`);
  } else {
    const back = s.events.find(([t, k]) => k === 'logged-in' && t > killed);
    if (!s.events.some(([t, k]) => k === 'login-page' && t > killed)) problems.push(`${s.name} (app 1) never saw the login page`);
    if (!back) {
      problems.push(`${s.name} (app 1) did not log in again`);
    } else if (!s.events.some(([t, k]) => k === 'acked' && t > back[0])) {
      problems.push(`${s.name} (app 1) posted nothing after logging in again`);
    }
  }
}
console.log(`  app 1 sessions: ${summary[1].acked} posts acknowledged, ${summary[1].failed} failed, ${summary[1].relogins} logins again`);
console.log(`  app 2 sessions: ${summary[2].acked} posts acknowledged, ${summary[2].failed} failed, ${summary[2].relogins} logins again`);
if (problems.length) {
  for (const p of problems) console.error('  ' + p);
  process.exit(1);
}
