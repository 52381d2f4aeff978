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
const gaps = [];  // ms from the kill to each app 1 session's first post acknowledged after it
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
    // Its resume token takes it, signed in, to the other process.
    if (count(['login-page', 'login-page-after-post']) > 0) problems.push(`${s.name} (app 1) was logged out`);
    const served = s.events.find(([t, k]) => k === 'acked' && t > killed);
    if (!served) {
      problems.push(`${s.name} (app 1) posted nothing after its process was killed`);
    } else {
      gaps.push(served[0] - killed);
    }
  }
}
console.log(`  app 1 sessions: ${summary[1].acked} posts acknowledged, ${summary[1].failed} failed, ${summary[1].relogins} logins again`);
if (gaps.length) console.log(`  app 1 sessions served by app 2, signed in, at most ${Math.max(...gaps)} ms after the kill`);
console.log(`  app 2 sessions: ${summary[2].acked} posts acknowledged, ${summary[2].failed} failed, ${summary[2].relogins} logins again`);
if (problems.length) {
  for (const p of problems) console.error('  ' + p);
  process.exit(1);
}
