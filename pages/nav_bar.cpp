/*
 * Builds a row of seven links and moves the session between pages when one is clicked. Only lnk1,
 * Link1 and lnk6 have handlers. These are static and take the application, so a live bar's
 * on_click and HandleStaleEvent, which has no bar at hand, run the same code. A page change goes
 * through Move.
 */
#include "pages/nav_bar.h"

#include <memory>

#include "pages/login_page.h"
#include "pages/report_page.h"
#include "pages/user_session.h"
#include "web/web_application.h"

namespace pages {

NavBar::NavBar(web::WebApplication& application, std::string name)
    : web::Frame(std::move(name)),
      FrameRegion(Add<web::Region>("FrameRegion")),
      lnk1(FrameRegion.Add<web::Link>("lnk1", "登录")),
      Link1(FrameRegion.Add<web::Link>("Link1", "首页")),
      lnk2(FrameRegion.Add<web::Link>("lnk2", "首页")),
      lnk3(FrameRegion.Add<web::Link>("lnk3", "首页")),
      lnk4(FrameRegion.Add<web::Link>("lnk4", "首页")),
      lnk5(FrameRegion.Add<web::Link>("lnk5", "首页")),
      lnk6(FrameRegion.Add<web::Link>("lnk6", "注销")),
      application_(application) {
  SetBounds(0, 0, 749, 98);
  FrameRegion.SetBounds(0, 0, 749, 98);
  set_flow_on_phone(true);
  FrameRegion.set_flow_on_phone(true);
  int left = 16;
  // Links are 33 wide and start 41 apart, which leaves gaps of 8: lnk1 at 16, Link1 at 57, lnk6
  // last at 262.
  for (web::Link* link : {&lnk1, &Link1, &lnk2, &lnk3, &lnk4, &lnk5, &lnk6}) {
    link->SetBounds(left, 16, 33, 17);
    web::Font font = link->font();
    font.size = 10;
    font.underline = true;
    link->set_font(std::move(font));
    left += 41;
  }
  lnk1.on_click = [this] { lnk1Click(application_); };
  Link1.on_click = [this] { Link1Click(application_); };
  lnk6.on_click = [this] { lnk6Click(application_); };
}

template <typename PageClass>
void NavBar::Move(web::WebApplication& application) {
  // The old page is let go before the new one's constructor runs.
  application.active_page().Release();
  application.Show(std::make_unique<PageClass>(application));
}

void NavBar::lnk1Click(web::WebApplication& application) { Move<LoginPage>(application); }

void NavBar::Link1Click(web::WebApplication& application) {
  if (!UserSession().uname().empty()) {
    Move<ReportPage>(application);
  } else {
    application.ShowMessage("请登录");
  }
}

void NavBar::lnk6Click(web::WebApplication& application) { application.Terminate("exit"); }

// True means the click was dispatched, not that a page changed: Link1 without a user name only
// shows the alert.
bool NavBar::HandleStaleEvent(web::WebApplication& application, std::string_view control, std::string_view event) {
  if (event != "click") return false;
  if (control == "lnk1") {
    lnk1Click(application);
  } else if (control == "Link1") {
    Link1Click(application);
  } else if (control == "lnk6") {
    lnk6Click(application);
  } else {
    return false;
  }
  return true;
}

}  // namespace pages
