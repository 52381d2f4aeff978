(function () {
  'use strict';
  var form = document.getElementById('wr-form');
  var busy = false;
  var watch = 0;
  function cookie(name) {
    var parts = document.cookie ? document.cookie.split('; ') : [];
    for (var i = 0; i < parts.length; i++) {
      var eq = parts[i].indexOf('=');
      if (parts[i].slice(0, eq) === name) return parts[i].slice(eq + 1);
    }
    return '';
  }
  function setBusy(on) {
    busy = on;
    var indicator = document.getElementById('wr-busy');
    if (indicator) indicator.hidden = !on;
    if (form && form.getAttribute('data-wr-lock') === '1') document.body.classList.toggle('wr-locked', on);
    if (!on && watch) { clearInterval(watch); watch = 0; }
  }
  if (form) {
    form.addEventListener('submit', function (e) {
      if (busy) { e.preventDefault(); return; }
      setBusy(true);
      // A file answer leaves this page in place; the server marks it with a cookie.
      var before = cookie('wr_dl');
      watch = setInterval(function () { if (cookie('wr_dl') !== before) setBusy(false); }, 250);
    });
    form.addEventListener('keydown', function (e) {
      if (e.key !== 'Enter' || e.isComposing) return;
      var target = e.target;
      if (!(target instanceof HTMLInputElement) || target.type === 'checkbox') return;
      e.preventDefault();
      var id = target.getAttribute('data-wr-enter');
      var button = id && document.getElementById(id);
      if (button && !busy) {
        if (form.requestSubmit) form.requestSubmit(button); else button.click();
      }
    });
  }
  window.addEventListener('pageshow', function (e) { if (e.persisted) setBusy(false); });
  document.body.classList.remove('wr-locked');
  var data = document.getElementById('wr-alerts');
  var alerts = [];
  try { alerts = data ? JSON.parse(data.textContent || '[]') : []; } catch (err) { alerts = []; }
  if (alerts.length) {
    // Let the page paint first, then show the messages one after another.
    requestAnimationFrame(function () {
      setTimeout(function () { for (var i = 0; i < alerts.length; i++) window.alert(alerts[i]); }, 0);
    });
  }
})();
