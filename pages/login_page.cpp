#include "pages/login_page.h"

#include <memory>
#include <string>
#include <string_view>

#include <boost/algorithm/string/trim.hpp>

#include "pages/field_limits.h"
#include "pages/report_page.h"
#include "pages/user_session.h"
#include "web/web_application.h"

namespace pages {
namespace {

// The viewport line that lets phones show the page at its own width.
constexpr std::string_view kPhoneViewport =
    "width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=0";
// clMoneyGreen.
constexpr std::string_view kMoneyGreen = "#c0dcc0";
// The name holds a control, format or private-use character, or mixes
// scripts as look-alike names do.
constexpr std::string_view kInvalidName = "用户名包含无效字符";
// The cookie that tells this browser's logins apart from strangers' guesses.
constexpr std::string_view kDeviceCookie = "wr_dev";
// The hashing pool's queue is full: nothing was checked or stored.
constexpr std::string_view kBusy = "服务器繁忙，请稍后再试";
// The name or the address has failed too often and must wait.
constexpr std::string_view kTooManyFailures = "登录失败次数过多，请稍后再试";
// The client address, or all addresses together, registered too much of late.
constexpr std::string_view kTooManyRegistrations = "注册太频繁，请稍后再试";

// Blanks and control characters at both ends removed.
std::string_view Trim(std::string_view text) {
  return boost::algorithm::trim_copy_if(text, [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

LoginPage::LoginPage(web::WebApplication& application)
    : web::Page(application, "LoginPage"),
      rgn3(Add<web::Region>("rgn3")),
      rgn1(Add<web::Region>("rgn1")),
      rgn4(Add<web::Region>("rgn4")),
      lbl1(rgn1.Add<web::Label>("lbl1", "用户名")),
      edt1(rgn1.Add<web::Edit>("edt1")),
      lbl2(rgn1.Add<web::Label>("lbl2", "密码")),
      edt2(rgn1.Add<web::Edit>("edt2")),
      btn1(rgn1.Add<web::Button>("btn1", "登录")),
      btnreg(rgn1.Add<web::Button>("btnreg", "注册")),
      lbl3(rgn4.Add<web::Label>("lbl3", "   2017-8-15   ")) {
  SetSize(330, 500);
  set_viewport(std::string(kPhoneViewport));
  set_render_invisible(false);
  set_lock_on_submit(true);
  set_centered(true);
  set_max_field_length(kMaxOtherField);

  rgn3.SetBounds(0, 0, 330, 60);
  rgn3.set_color(std::string(kMoneyGreen));
  rgn1.SetBounds(0, 60, 330, 381);
  rgn4.SetBounds(0, 441, 330, 60);
  rgn4.set_color(std::string(kMoneyGreen));
  lbl3.SetBounds(25, 6, 91, 16);

  lbl1.SetBounds(27, 56, 49, 16);
  edt1.SetBounds(80, 56, 121, 21);
  edt1.set_tab_order(0);
  edt1.set_max_length(kMaxUserName);
  edt1.set_field_caption("用户名");
  lbl2.SetBounds(27, 104, 33, 16);
  edt2.SetBounds(80, 104, 121, 21);
  edt2.set_tab_order(1);
  edt2.set_password(true);
  edt2.set_max_length(kMaxPassword);
  edt2.set_field_caption("密码");
  btn1.SetBounds(80, 152, 75, 25);
  btn1.set_tab_order(2);
  btn1.on_click = [this] { btn1Click(); };
  btnreg.SetBounds(161, 152, 75, 25);
  btnreg.set_tab_order(3);
  btnreg.on_click = [this] { btnregClick(); };
  PageCreate();
}

void LoginPage::PageCreate() {}

void LoginPage::btn1Click() {
  if (Trim(edt1.text()).empty()) {
    application().ShowMessage("用户不能为空");
    return;
  }
  app::AppSession& session = UserSession();
  // Failures are counted per client address too: the one of this request.
  session.set_ip(application().IP());
  // The name goes to the database as typed, blanks included.
  bool logged_in = false;
  try {
    logged_in = session.login(edt1.text(), edt2.text(), application().RequestCookies(kDeviceCookie));
  } catch (const app::LoginThrottled&) {
    application().ShowMessage(std::string(kTooManyFailures));
    return;
  } catch (const app::HashPoolBusy&) {
    application().ShowMessage(std::string(kBusy));
    return;
  }
  if (!logged_in) {
    application().ShowMessage("登录失败");
    return;
  }
  session.loguser(session.uname());
  // This browser has shown it knows the password: strangers' failures on
  // the name no longer hold it back.
  application().SetCookie(std::string(kDeviceCookie), session.IssueDeviceCookie(), session.device_cookie_lifetime());
  application().RenewSession(session.account_key());
  Release();
  application().Show(std::make_unique<ReportPage>(application()));
}

void LoginPage::btnregClick() {
  if (Trim(edt1.text()).empty()) {
    application().ShowMessage("用户不能为空");
    return;
  }
  // The typed password is stored; an empty box falls back to the initial
  // password of the settings, and without one the registration fails.
  int registered = 0;
  try {
    app::AppSession& session = UserSession();
    session.set_ip(application().IP());
    registered = session.reguser(edt1.text(), edt2.text());
  } catch (const app::InvalidUserName&) {
    application().ShowMessage(std::string(kInvalidName));
    return;
  } catch (const app::RegistrationThrottled&) {
    application().ShowMessage(std::string(kTooManyRegistrations));
    return;
  } catch (const app::HashPoolBusy&) {
    application().ShowMessage(std::string(kBusy));
    return;
  }
  if (registered == 1) {
    application().ShowMessage("注册-" + edt1.text() + "-成功");
  } else {
    application().ShowMessage("注册失败");
  }
}

}  // namespace pages
