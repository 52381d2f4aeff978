#pragma once
// The navigation bar of the report page: "登录" (login page, staying logged
// in), "首页" (a fresh report page, logged-in users only), "注销" (end the
// session) and four links that do nothing.
#include <string_view>

#include "web/controls.h"

namespace web {
class WebApplication;
}

namespace pages {

class NavBar : public web::Frame {
 public:
  NavBar(web::WebApplication& application, std::string name);

  web::Region& FrameRegion;
  web::Link& lnk1;
  web::Link& Link1;
  web::Link& lnk2;
  web::Link& lnk3;
  web::Link& lnk4;
  web::Link& lnk5;
  web::Link& lnk6;

  // Runs a navigation link clicked on a page that the session no longer
  // shows (another tab of the same browser moved on). True when
  // `control` is one of the bar's links with a handler.
  static bool HandleStaleEvent(web::WebApplication& application, std::string_view control, std::string_view event);

 private:
  // Replaces the session's page by a new page of the given class.
  template <typename PageClass>
  static void Move(web::WebApplication& application);
  static void lnk1Click(web::WebApplication& application);
  static void Link1Click(web::WebApplication& application);
  static void lnk6Click(web::WebApplication& application);

  web::WebApplication& application_;
};

}  // namespace pages
