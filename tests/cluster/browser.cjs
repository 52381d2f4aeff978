// A real Chromium through nginx over HTTPS: registers, logs in, posts and
// exports 11.xls. Usage: node browser.cjs BASE_URL OUT_DIR
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('../node/web_harness.cjs');
const XLSX = require('xlsx');

async function main() {
  const [base, outDir] = process.argv.slice(2);
  const browser = await h.launchBrowser();
  try {
    // The certificate is made on the fly for this run; nothing else is trusted blindly.
    const context = await browser.newContext({ ignoreHTTPSErrors: true, acceptDownloads: true });
    const page = await context.newPage();
    page.setDefaultTimeout(20000);
    await page.goto(base + '/');
    assert.ok(page.url().startsWith('https://'), page.url());
    const user = await h.loginNewUser(page, 'cl');
    const project = h.uniqueName('cluster browser ');
    await page.fill('#edt1', project);
    await h.act(page, '#btnpost');
    assert.equal((await h.gridRows(page))[0][3], project);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#btn1')]);
    assert.equal(download.suggestedFilename(), '11.xls');
    const saved = path.join(outDir, '11.xls');
    await download.saveAs(saved);
    const bytes = fs.readFileSync(saved);
    assert.deepEqual([...bytes.subarray(0, 8)], [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1], 'not an OLE2 file');
    const book = XLSX.readFile(saved);
    const rows = XLSX.utils.sheet_to_json(book.Sheets[book.SheetNames[0]], { header: 1, defval: '', raw: false });
    assert.deepEqual(rows[0].slice(0, 4), ['序号', '日期', '经手人', '项目名称']);
    assert.equal(rows[1][3], project);
    console.log(JSON.stringify({ user, project, xls_bytes: bytes.length }));
  } finally {
    await browser.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
