#pragma once
// The login page: every new session starts here. Logs a user in (and moves
// on to the report page) or registers a new account.
#include "web/controls.h"
#include "web/page.h"

namespace pages {

class LoginPage : public web::Page {
 public:
  explicit LoginPage(web::WebApplication& application);

  web::Region& rgn3;
  web::Region& rgn1;
  web::Region& rgn4;
  web::Label& lbl1;
  web::Edit& edt1;
  web::Label& lbl2;
  web::Edit& edt2;
  web::Button& btn1;
  web::Button& btnreg;
  web::Label& lbl3;

 private:
  void PageCreate();
  void btn1Click();
  void btnregClick();
};

}  // namespace pages
