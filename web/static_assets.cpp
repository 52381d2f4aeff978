/*
 * Holds the style sheet and the page script as string literals and builds for each a URL that
 * carries a hash of its text. Editing a literal therefore changes its URL, barring a hash
 * collision, and a browser that cached the earlier text fetches the new one. The two texts depend
 * on each other: the script switches the wr-locked class and the hidden attribute, and the style
 * sheet turns these into the page lock and the visible or hidden spinner. The views handed out
 * refer to static storage, so callers need not copy them.
 */
#include "web/static_assets.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace web {
namespace {

// The hidden rule needs its !important: without it a class that sets display, such as wr-check
// with flex, would override the hidden attribute. The spinner's z-index of 1001 keeps it above the
// lock layer at 1000. Controls are placed absolutely until the window is 800px wide or less; there
// the wr-flow-sm rules make them flow, with !important so that they also beat inline positions and
// sizes. In that layout a label takes 5em and its field 100% - 5em - 8px, which with the 8px gap
// fills one row. Wide grids keep 750px and scroll inside wr-grid-scroll.
constexpr std::string_view kStyleSheet = R"css(html{-webkit-text-size-adjust:100%}
body.wr-body{margin:0;font-family:"Microsoft YaHei","PingFang SC","Noto Sans CJK SC","WenQuanYi Micro Hei","DejaVu Sans",Tahoma,Arial,sans-serif;font-size:10pt;color:#1f2933;background:#fff}
[hidden]{display:none!important}
.wr-c{position:absolute;box-sizing:border-box;margin:0}
.wr-c.wr-page{position:relative}
.wr-c.wr-centered{margin:0 auto}
.wr-region,.wr-frame{overflow:visible}
.wr-label{white-space:nowrap;line-height:1.6}
.wr-edit{padding:1px 4px;border:1px solid #9aa5b1;border-radius:2px;font-family:inherit;background:#fff;color:inherit}
.wr-edit:focus,.wr-combo:focus{outline:2px solid #6aa2e0;outline-offset:-1px}
.wr-combo{font-family:inherit;border:1px solid #9aa5b1;border-radius:2px;background:#fff;color:inherit}
.wr-button{font-family:inherit;padding:0 6px;border:1px solid #8c96a3;border-radius:3px;background:linear-gradient(#fdfdfd,#e1e6ec);color:#1f2933;cursor:pointer;white-space:nowrap}
.wr-button:hover{background:linear-gradient(#fff,#d3dbe4)}
.wr-button:active{background:#cfd8e2}
.wr-link{background:none;border:0;padding:0;color:#0b4ea2;cursor:pointer;text-align:left;font-family:inherit;white-space:nowrap;line-height:17px}
.wr-link:hover{color:#d9480f}
.wr-check{display:flex;align-items:center;gap:4px;cursor:pointer;white-space:nowrap}
.wr-check input{margin:0}
.wr-default{position:absolute;left:-9999px;top:0;width:1px;height:1px;opacity:0}
.wr-grid-ctl{display:flex;flex-wrap:wrap;justify-content:space-between;align-items:center;gap:2px 8px;min-height:22px;margin-bottom:3px}
.wr-pager{display:flex;flex-wrap:wrap;align-items:center;gap:2px}
.wr-pg{font-family:inherit;font-size:10pt;background:none;border:1px solid transparent;border-radius:2px;padding:1px 5px;color:#0b4ea2;cursor:pointer;text-decoration:underline;line-height:18px}
.wr-pg:hover{border-color:#b7c4d3}
.wr-pg[disabled]{color:#9aa5b1;cursor:default;text-decoration:none;border-color:transparent}
.wr-pg-cur{color:#1f2933;font-weight:bold;text-decoration:none;cursor:default}
.wr-find{display:flex;align-items:center}
.wr-find input{font-family:inherit;font-size:10pt;width:140px;height:22px;box-sizing:border-box;border:1px solid #9aa5b1;border-radius:2px 0 0 2px;padding:1px 4px}
.wr-find-go{height:22px;box-sizing:border-box;border:1px solid #9aa5b1;border-left:0;border-radius:0 2px 2px 0;background:linear-gradient(#fdfdfd,#e1e6ec);cursor:pointer;padding:0 7px}
.wr-grid-table{border-collapse:collapse;width:100%;table-layout:fixed}
.wr-grid-table th{height:22px;padding:0 4px;font-weight:normal;text-align:left;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;background:linear-gradient(#fbfcfd,#d9e0e8);border:1px solid #8f9baa;border-top-color:#fff;border-left-color:#fff;box-shadow:inset -1px -1px 0 #b5c0cc}
.wr-grid-table td{height:22px;padding:0 4px;border:1px solid #d3dbe4;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.wr-band0{background:#e3eefa}
.wr-band1{background:#fff}
.wr-grid-table tr.wr-sel{background:#2f6fd0;color:#fff}
.wr-grid-table tr.wr-sel .wr-cell-link{color:#fff}
.wr-cell-link{background:none;border:0;padding:0;color:#0b4ea2;text-decoration:underline;cursor:pointer;font-family:inherit;font-size:inherit}
.wr-cell-button{font-family:inherit;font-size:9pt;padding:0 8px;height:18px;border:1px solid #8c96a3;border-radius:3px;background:linear-gradient(#fdfdfd,#e1e6ec);cursor:pointer}
.wr-busy{position:fixed;top:10px;right:10px;z-index:1001}
.wr-spinner{display:block;width:22px;height:22px;box-sizing:border-box;border:3px solid #c7d3e0;border-top-color:#2f6fd0;border-radius:50%;animation:wr-spin .8s linear infinite}
@keyframes wr-spin{to{transform:rotate(360deg)}}
.wr-lock{display:none;position:fixed;left:0;top:0;right:0;bottom:0;z-index:1000;background:rgba(255,255,255,.3);cursor:wait}
.wr-locked .wr-lock{display:block}
.wr-message{margin:40px auto;max-width:480px;padding:16px;font-size:12pt;text-align:center}
@media (max-width:800px){
 .wr-page.wr-flow-sm{width:auto!important;height:auto!important;padding:0 6px 12px}
 .wr-page.wr-flow-sm>.wr-c{position:relative!important;left:auto!important;top:auto!important;width:auto!important;height:auto!important;margin:6px 0}
 .wr-c.wr-flow-sm{display:flex;flex-wrap:wrap;align-items:center;gap:8px;padding:8px;box-sizing:border-box;height:auto!important}
 .wr-flow-sm>.wr-c{position:static!important}
 .wr-flow-sm>.wr-label{flex:0 0 5em;width:auto!important;height:auto!important}
 .wr-flow-sm>.wr-edit,.wr-flow-sm>.wr-combo{flex:1 1 calc(100% - 5em - 8px);width:auto!important;min-width:0;height:34px!important}
 .wr-flow-sm>.wr-check{flex:1 1 calc(100% - 5em - 8px);width:auto!important;height:34px!important}
 .wr-flow-sm>.wr-button{flex:0 0 auto;width:auto!important;min-width:76px;height:36px!important}
 .wr-flow-sm>.wr-link{width:auto!important;height:auto!important;padding:6px 2px}
 .wr-flow-sm>.wr-frame{padding:0}
 .wr-frame.wr-flow-sm>.wr-region{flex:1 1 100%;width:auto!important;gap:8px 14px}
 .wr-c.wr-grid{max-width:100%}
 .wr-grid-scroll{overflow-x:auto;-webkit-overflow-scrolling:touch;max-width:100%}
 .wr-grid-table{min-width:750px}
 .wr-pg{padding:5px 6px}
 .wr-find input,.wr-find-go{height:30px}
}
)css";

// Must run after the form and body are parsed, since it looks them up at once. The busy flag lets
// one submit through and cancels further ones until the page is replaced or setBusy(false) runs.
// For a file answer, that happens when the 250 ms poll sees wr_dl differ from its value at submit,
// so the cookie must be readable by scripts and change with each file. A page restored from the
// browser's back/forward cache would still be busy, hence the pageshow handler. Enter in an input
// presses the button named by data-wr-enter, or does nothing; during input method composition it
// is left alone.
constexpr std::string_view kScript = R"js((function () {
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
)js";

// Appends a 32-bit FNV-1a hash of the content as eight hex digits: the content "a" gives
// "?v=e40c292c". The hash only tells versions apart for caching; it does not protect the content
// against tampering.
std::string VersionedUrl(std::string_view path, std::string_view content) {
  std::uint32_t hash = 2166136261u;
  // The unsigned char matters: a plain char may be signed, and a byte above 127 would then be
  // sign-extended and flip the upper bits of the hash. The multiplication is meant to wrap modulo
  // 2^32.
  for (unsigned char c : content) hash = (hash ^ c) * 16777619u;
  // Eight digits and the terminator take 9 of the 16 bytes. The zero padding in %08x keeps the URL
  // the same length for small hashes.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", hash);
  return std::string(path) + "?v=" + buf;
}

}  // namespace

std::string_view StyleSheet() { return kStyleSheet; }
std::string_view Script() { return kScript; }

std::string_view StyleSheetUrl() {
  // Computed on the first call and kept for the life of the program, so the returned view stays
  // valid and the text is hashed once. Initialisation of a local static is thread-safe, so
  // concurrent first requests need no lock.
  static const std::string url = VersionedUrl(kStyleSheetPath, kStyleSheet);
  return url;
}

std::string_view ScriptUrl() {
  // Kept in a static for the same reason as the style sheet's URL: a view of a temporary string
  // would dangle on return.
  static const std::string url = VersionedUrl(kScriptPath, kScript);
  return url;
}

}  // namespace web
