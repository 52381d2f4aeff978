// Sessions in a real browser: tabs share one session and its page, the
// navigation bar, logout, the idle time-out; and how both pages look on a
// desktop and on a 375-pixel phone (screenshots in WR_BUILD_DIR/screenshots).
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const h = require('./web_harness.cjs');

for (const backend of h.backends()) {
  describe(`sessions on ${backend.name}`, () => {
    let server, browser;
    before(async () => {
      server = await h.startServer(backend);
      browser = await h.launchBrowser();
    });
    after(async () => {
      if (browser) await browser.close();
      if (server) await server.stop();
    });

    test('two tabs share the session and its page; 登录 then 首页 from the other tab', async () => {
      const context = await h.newContext(browser);
      const tab1 = await context.newPage();
      await tab1.goto(server.base + '/');
      const user = await h.loginNewUser(tab1);
      const tab2 = await context.newPage();
      const alerts2 = h.watchAlerts(tab2);
      await tab2.goto(server.base + '/');
      assert.equal(await tab2.textContent('#lbl7'), user);

      await h.act(tab1, '#lnk1');  // the login page, still logged in
      assert.ok(await tab1.isVisible('#btnreg'));
      await h.act(tab2, '#Link1');  // 首页 from the tab that still shows the report page
      assert.equal(await tab2.textContent('#lbl7'), user);
      assert.deepEqual(alerts2, []);
      await tab1.reload();
      assert.equal(await tab1.textContent('#lbl7'), user, 'both tabs show the session page');

      // The links without a handler do nothing.
      for (const id of ['#lnk2', '#lnk3', '#lnk4', '#lnk5']) await tab1.click(id);
      await tab1.waitForTimeout(300);
      assert.equal(await tab1.textContent('#lbl7'), user);
      await context.close();
    });

    test('注销 ends the session; the next request starts at the login page', async () => {
      const context = await h.newContext(browser);
      const page = await context.newPage();
      await page.goto(server.base + '/');
      await h.loginNewUser(page);
      const before = (await context.cookies(server.base)).find((c) => c.name === 'wr_sid').value;
      await h.act(page, '#lnk6');
      assert.equal((await page.textContent('body')).trim(), 'exit');
      await page.goto(server.base + '/');
      assert.ok(await page.isVisible('#btnreg'));
      const after = (await context.cookies(server.base)).find((c) => c.name === 'wr_sid').value;
      assert.notEqual(after, before);
      await context.close();
    });

    test('reloading after an action repeats nothing', async () => {
      const context = await h.newContext(browser);
      const page = await context.newPage();
      const alerts = h.watchAlerts(page);
      await page.goto(server.base + '/');
      await h.loginNewUser(page);
      alerts.length = 0;  // the registration's
      await page.fill('#edt1', h.uniqueName('once '));
      await h.act(page, '#btnpost');
      const first = (await h.gridRows(page))[0];
      await page.reload();
      await page.reload();
      assert.deepEqual((await h.gridRows(page))[0], first);
      assert.notEqual((await h.gridRows(page))[1]?.[3], first[3]);
      assert.deepEqual(alerts, []);
      await context.close();
    });

    test('screenshots: desktop and a 375-pixel phone, form reachable without sideways scrolling', async () => {
      const dir = h.screenshotDir();
      for (const phone of [false, true]) {
        const kind = phone ? 'phone' : 'desktop';
        const context = await h.newContext(browser, { phone });
        const page = await context.newPage();
        await page.goto(server.base + '/');
        await page.screenshot({ path: path.join(dir, `login-page-${kind}-${backend.name}.png`), fullPage: true });
        await h.loginNewUser(page);
        for (const project of ['安装调试 客户现场', 'Project <b>bold</b>', '很长的项目名称用来检查表格在窄屏上的显示效果']) {
          await page.fill('#edt1', project);
          await h.act(page, '#btnpost');
        }
        await h.act(page, '#grid1 tbody tr:nth-child(2) .wr-cell-link');
        await page.screenshot({ path: path.join(dir, `report-page-${kind}-${backend.name}.png`), fullPage: true });
        if (phone) {
          const width = await page.evaluate(() => document.documentElement.scrollWidth);
          assert.ok(width <= 375, `the report page is ${width} px wide`);
          for (const id of ['#edt1', '#cbb1', '#edt3', '#edt6', '#edt2', '#chkbx1', '#chkbx2', '#btnpost',
            '#btnjieshou', '#btn1', '#btn2', '#lnk6', '#grid1_find']) {
            const box = await page.locator(id).boundingBox();
            assert.ok(box && box.x >= 0 && box.x + box.width <= 375, `${id} lies within the screen: ${JSON.stringify(box)}`);
          }
          await h.act(page, '#lnk1');
          assert.ok((await page.evaluate(() => document.documentElement.scrollWidth)) <= 375);
          for (const id of ['#edt1', '#edt2', '#btn1', '#btnreg']) {
            const box = await page.locator(id).boundingBox();
            assert.ok(box.x >= 0 && box.x + box.width <= 375, `${id} lies within the screen`);
          }
        }
        await context.close();
      }
    });
  });

  describe(`idle time-out on ${backend.name}`, () => {
    let server, browser;
    before(async () => {
      server = await h.startServer(backend, { sessionTimeout: 8 });
      browser = await h.launchBrowser();
    });
    after(async () => {
      if (browser) await browser.close();
      if (server) await server.stop();
    });

    test('after the idle time the next request starts a new session at the login page', async () => {
      const context = await h.newContext(browser);
      const page = await context.newPage();
      await page.goto(server.base + '/');
      await h.loginNewUser(page);
      await page.reload();
      assert.ok(await page.isVisible('#grid1'));
      await page.waitForTimeout(10000);
      await page.reload();
      assert.ok(await page.isVisible('#btnreg'));
      assert.ok(!(await page.isVisible('#grid1')));
      await context.close();
    });
  });
}
