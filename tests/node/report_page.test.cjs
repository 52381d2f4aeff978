// The report page in a real browser: posting, picking on the second grid
// page, completing, the grid's test button, refresh, find, export, a double
// click, tab order; on SQLite and (when configured) MariaDB.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const XLSX = require('xlsx');
const h = require('./web_harness.cjs');

const TIME = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/;

for (const backend of h.backends()) {
  describe(`report page on ${backend.name}`, () => {
    let server, browser, context, page, alerts, user;
    before(async () => {
      server = await h.startServer(backend);
      browser = await h.launchBrowser();
      context = await h.newContext(browser);
      page = await context.newPage();
      alerts = h.watchAlerts(page);
      await page.goto(server.base + '/');
      user = await h.loginNewUser(page);
    });
    after(async () => {
      if (browser) await browser.close();
      if (server) await server.stop();
    });

    async function post(project) {
      await page.fill('#edt1', project);
      await h.act(page, '#btnpost');
    }

    test('a new page shows the user, the form defaults and hides the complete button', async () => {
      assert.equal(await page.textContent('#lbl7'), user);
      assert.ok(!(await page.isVisible('#btnjieshou')));
      assert.equal(await page.inputValue('#edt2'), '4');
      assert.equal(await page.$eval('#cbb1', (s) => s.options[s.selectedIndex].text), '安装调试');
      assert.deepEqual(await page.$$eval('#grid1 thead th', (ths) => ths.map((t) => t.textContent)),
        ['序号', '日期', '经手人', '项目名称', '处理方式', '', '']);
      assert.deepEqual(await page.$$eval('#grid1 .wr-pager > *', (els) => els.map((e) => e.textContent)).then(
        (texts) => [texts[0], texts[1], texts[texts.length - 2], texts[texts.length - 1]]),
      ['首页', '前页', '后页', '最后']);
      assert.equal(await page.getAttribute('#grid1_find', 'placeholder'), 'Find');
      // Tab order of the entry form (the hidden complete button is skipped).
      await page.focus('#edt1');
      const order = [];
      for (let i = 0; i < 9; i++) {
        await page.keyboard.press('Tab');
        order.push(await page.evaluate(() => document.activeElement.id));
      }
      assert.deepEqual(order, ['edt3', 'edt6', 'chkbx1', 'chkbx2', 'cbb1', 'edt2', 'btnpost', 'btn1', 'btn2']);
    });

    test('posting shows the task first and the status with a trailing "-"', async () => {
      const project = h.uniqueName('project ');
      await page.fill('#edt3', 'not saved by posting');
      await post(project);
      assert.equal(await page.textContent('#lbl7'), `${user}-`);
      const [first] = await h.gridRows(page);
      assert.equal(first[3], project);
      assert.match(first[1], TIME);
      assert.equal(first[4], '');
      assert.equal(first[5], '详细信息');
      assert.equal(first[6], '测试');
    });

    test('a double click posts once', async () => {
      const project = h.uniqueName('double ');
      await page.fill('#edt1', project);
      await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.dblclick('#btnpost')]);
      await page.waitForLoadState('load');
      await page.waitForTimeout(500);
      await page.reload();
      const rows = await h.gridRows(page);
      assert.equal(rows.filter((r) => r[3] === project).length, 1);
    });

    test('completing without a pick alerts and writes nothing', async () => {
      const before = alerts.length;
      // The button is hidden until a pick; a stale or scripted click still reaches the server.
      await page.evaluate(() => { document.getElementById('btnjieshou').hidden = false; });
      await h.act(page, '#btnjieshou');
      assert.deepEqual((await h.alertsAfter(alerts, before + 1)).slice(before), ['没有id号，请选择']);
    });

    test('picking on the second grid page fills the form from that row, completing writes it', async () => {
      for (let i = 0; i < 22; i++) await post(`filler ${i}`);
      await h.act(page, '#grid1 .wr-pg-next');
      assert.equal(await page.textContent('#grid1 .wr-pg-cur'), '2');
      const rows = await h.gridRows(page);
      assert.ok(rows.length >= 2);
      const [id, , , project, handling] = rows[1];
      await h.act(page, '#grid1 tbody tr:nth-child(2) .wr-cell-link');
      assert.equal(await page.inputValue('#edt1'), project);
      assert.equal(await page.inputValue('#edt3'), handling);
      assert.equal(await page.textContent('#lbl7'), `${user}-${id}`);
      assert.ok(await page.isVisible('#btnjieshou'));
      assert.ok(await page.$eval('#grid1 tbody tr:nth-child(2)', (r) => r.classList.contains('wr-sel')));

      await page.fill('#edt3', 'replaced the board');
      await page.fill('#edt6', 'call back on Monday');
      await page.selectOption('#cbb1', { label: '故障处理' });
      await page.check('#chkbx1');
      await h.act(page, '#btnjieshou');
      assert.equal(await page.textContent('#lbl7'), `${user}-${id}`);
      const done = (await h.gridRows(page)).find((r) => r[0] === id);
      assert.equal(done[2], user);
      assert.equal(done[4], 'replaced the board');
      // The hidden follow-up plan comes back with the next pick of that row.
      await page.fill('#edt6', '');
      const index = (await h.gridRows(page)).findIndex((r) => r[0] === id);
      await h.act(page, `#grid1 tbody tr:nth-child(${index + 1}) .wr-cell-link`);
      assert.equal(await page.inputValue('#edt6'), 'call back on Monday');
      // Posting hides the button again and keeps the pick in the status.
      await post(h.uniqueName('after pick '));
      assert.ok(!(await page.isVisible('#btnjieshou')));
      assert.equal(await page.textContent('#lbl7'), `${user}-${id}`);
    });

    test('the test button shows column, row and posting time in order', async () => {
      await h.act(page, '#grid1 .wr-pg-first');
      const rows = await h.gridRows(page);
      const before = alerts.length;
      await h.act(page, '#grid1 tbody tr:nth-child(4) .wr-cell-button');
      assert.deepEqual((await h.alertsAfter(alerts, before + 3)).slice(before), ['列号6', '行号3', rows[3][1]]);
    });

    test('a task of another session shows after 表格刷新', async () => {
      await h.act(page, '#Link1');  // a fresh report page
      assert.equal(await page.textContent('#lbl7'), user);
      const other = await h.newContext(browser);
      const otherPage = await other.newPage();
      await otherPage.goto(server.base + '/');
      await h.loginNewUser(otherPage, 'o');
      const project = h.uniqueName('from another session ');
      await otherPage.fill('#edt1', project);
      await h.act(otherPage, '#btnpost');
      await other.close();

      await page.reload();
      assert.notEqual((await h.gridRows(page))[0][3], project);
      await h.act(page, '#btn2');
      assert.equal((await h.gridRows(page))[0][3], project);
    });

    test('a script as project name shows as text', async () => {
      const before = alerts.length;
      await post('<script>alert(1)</script>');
      await page.waitForTimeout(300);
      assert.equal(alerts.length, before);
      assert.equal((await h.gridRows(page))[0][3], '<script>alert(1)</script>');
    });

    test('find jumps to the next row holding the text', async () => {
      const project = h.uniqueName('needle ');
      await post(project);
      for (let i = 0; i < 20; i++) await post(`hay ${i}`);
      await page.fill('#grid1_find', project.slice(2).toUpperCase());
      await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.press('#grid1_find', 'Enter')]);
      assert.equal(await page.textContent('#grid1 tr.wr-sel td:nth-child(4)'), project);
      assert.equal(await page.textContent('#grid1 .wr-pg-cur'), '2');
    });

    test('导出数据 sends 11.xls with the grid', async () => {
      await h.act(page, '#grid1 .wr-pg-first');
      const shown = await h.gridRows(page);
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#btn1')]);
      assert.equal(download.suggestedFilename(), '11.xls');
      const saved = path.join(server.dir, 'downloaded.xls');
      await download.saveAs(saved);
      const book = XLSX.readFile(saved);
      const rows = XLSX.utils.sheet_to_json(book.Sheets[book.SheetNames[0]], { header: 1, defval: '', raw: false });
      assert.deepEqual(rows[0].slice(0, 5), ['序号', '日期', '经手人', '项目名称', '处理方式']);
      assert.deepEqual(rows[0].slice(7, 9), ['耗时', '后续计划']);
      assert.equal(String(rows[1][0]), shown[0][0]);
      assert.equal(rows[1][3], shown[0][3]);
      // The loading indicator goes away and the page keeps working.
      await page.waitForSelector('#wr-busy', { state: 'hidden', timeout: 10000 });
      const project = h.uniqueName('after export ');
      await post(project);
      assert.equal((await h.gridRows(page))[0][3], project);
    });
  });
}
