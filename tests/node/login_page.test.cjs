// The login page in a real browser: empty names, registration, login, the
// move to the report page, tab order; on SQLite and (when configured) MariaDB.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./web_harness.cjs');

for (const backend of h.backends()) {
  describe(`login page on ${backend.name}`, () => {
    let server, browser;
    before(async () => {
      server = await h.startServer(backend);
      browser = await h.launchBrowser();
    });
    after(async () => {
      if (browser) await browser.close();
      if (server) await server.stop();
    });

    async function open() {
      const context = await h.newContext(browser);
      const page = await context.newPage();
      const alerts = h.watchAlerts(page);
      await page.goto(server.base + '/');
      return { context, page, alerts };
    }

    test('shows the designed form', async () => {
      const { context, page } = await open();
      assert.equal(await page.textContent('#lbl1'), '用户名');
      assert.equal(await page.textContent('#lbl2'), '密码');
      assert.equal(await page.textContent('#btn1'), '登录');
      assert.equal(await page.textContent('#btnreg'), '注册');
      assert.equal(await page.getAttribute('#edt2', 'type'), 'password');
      assert.equal(await page.getAttribute('meta[name=viewport]', 'content'),
        'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=0');
      // Tab order: user name, password, log in, register.
      await page.focus('#edt1');
      const order = [];
      for (let i = 0; i < 3; i++) {
        await page.keyboard.press('Tab');
        order.push(await page.evaluate(() => document.activeElement.id));
      }
      assert.deepEqual(order, ['edt2', 'btn1', 'btnreg']);
      await context.close();
    });

    test('a name of blanks is refused by both buttons', async () => {
      const { context, page, alerts } = await open();
      await page.fill('#edt1', '   ');
      await h.act(page, '#btn1');
      await h.alertsAfter(alerts, 1);
      await page.fill('#edt1', '  ');
      await h.act(page, '#btnreg');
      assert.deepEqual(await h.alertsAfter(alerts, 2), ['用户不能为空', '用户不能为空']);
      await context.close();
    });

    test('register, register again, wrong password, then log in', async () => {
      const { context, page, alerts } = await open();
      const user = h.uniqueName('u');
      await page.fill('#edt1', user);
      await page.fill('#edt2', 'pw1');
      await h.act(page, '#btnreg');
      assert.deepEqual(await h.alertsAfter(alerts, 1), [`注册-${user}-成功`]);
      assert.ok(await page.isVisible('#btnreg'), 'registering does not log in');

      await page.fill('#edt1', user);
      await h.act(page, '#btnreg');
      assert.deepEqual((await h.alertsAfter(alerts, 2)).slice(1), ['注册失败']);

      await page.fill('#edt1', user);
      await page.fill('#edt2', 'wrong');
      await h.act(page, '#btn1');
      assert.deepEqual((await h.alertsAfter(alerts, 3)).slice(2), ['登录失败']);
      assert.equal(await page.inputValue('#edt2'), '', 'the password is not sent back');

      await page.fill('#edt1', user);
      await page.fill('#edt2', 'pw1');
      await h.act(page, '#btn1');
      assert.equal(await page.textContent('#lbl7'), user);
      assert.ok(await page.isVisible('#grid1'));
      const cookie = (await context.cookies(server.base)).find((c) => c.name === 'wr_sid');
      assert.ok(cookie.httpOnly);
      assert.equal(cookie.sameSite, 'Lax');
      assert.ok(!page.url().includes(cookie.value), 'the session is never in the URL');
      assert.equal(alerts.length, 3);
      await context.close();
    });

    test('blanks at the ends are trimmed and any letter case reaches the one account', async () => {
      const { context, page, alerts } = await open();
      const user = h.uniqueName('t');
      await page.fill('#edt1', user + ' ');
      await page.fill('#edt2', 'pw');
      await h.act(page, '#btnreg');
      assert.deepEqual(await h.alertsAfter(alerts, 1), [`注册-${user} -成功`]);
      await page.fill('#edt1', ' ' + user.toUpperCase());
      await page.fill('#edt2', 'pw');
      await h.act(page, '#btn1');
      assert.equal(await page.textContent('#lbl7'), user);
      await context.close();
    });

    test('an empty password box registers with the initial password', async () => {
      const { context, page, alerts } = await open();
      const user = h.uniqueName('i');
      await page.fill('#edt1', user);
      await h.act(page, '#btnreg');
      assert.deepEqual(await h.alertsAfter(alerts, 1), [`注册-${user}-成功`]);
      await page.fill('#edt1', user);
      await page.fill('#edt2', '1');
      await h.act(page, '#btn1');
      assert.equal(await page.textContent('#lbl7'), user);
      await context.close();
    });
  });
}
