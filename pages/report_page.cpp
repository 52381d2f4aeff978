/*
 * Runs the page on which tasks are posted, picked, completed and exported. The constructor lays
 * out the controls, binds the grid to the session's store and applies the start state; after that
 * the work happens in the click handlers. Each of these checks the login first, and posting and
 * completing also spend one action of the account. A link click in the grid copies a task into the
 * form and keeps its id in ssid_, which btnjieshouClick needs to complete that task.
 */
#include "pages/report_page.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pages/field_limits.h"
#include "pages/report_columns.h"
#include "pages/report_export.h"
#include "pages/user_session.h"
#include "web/web_application.h"
#include "xls/common/xls_error.h"

namespace pages {
namespace {

// The account has posted or completed too much of late: nothing was stored.
constexpr std::string_view kTooFrequent = "操作太频繁，请稍后再试";

}  // namespace

// Members are initialised in the order the header declares them, so rgn1 has to stand there before
// the controls added to it. The session's export folder may be null: ExportDirectory then uses the
// temporary directory.
ReportPage::ReportPage(web::WebApplication& application)
    : web::Page(application, "ReportPage"),
      frm(Add<NavBar>(application, "frm")),
      rgn1(Add<web::Region>("rgn1")),
      grid1(Add<web::DataGrid>("grid1")),
      // Children of the entry form in the order a narrow screen lists them.
      Label1(rgn1.Add<web::Label>("Label1", "项目名称")),
      edt1(rgn1.Add<web::Edit>("edt1")),
      lbl1(rgn1.Add<web::Label>("lbl1", "问题归类")),
      cbb1(rgn1.Add<web::ComboBox>("cbb1", std::vector<std::string>(std::begin(kCategories), std::end(kCategories)))),
      lbl2(rgn1.Add<web::Label>("lbl2", "处理方式")),
      edt3(rgn1.Add<web::Edit>("edt3")),
      lbl5(rgn1.Add<web::Label>("lbl5", "后续计划")),
      edt6(rgn1.Add<web::Edit>("edt6")),
      lbl6(rgn1.Add<web::Label>("lbl6", "耗时")),
      edt2(rgn1.Add<web::Edit>("edt2", "4")),
      lbl3(rgn1.Add<web::Label>("lbl3", "归档")),
      chkbx1(rgn1.Add<web::CheckBox>("chkbx1", "是")),
      lbl4(rgn1.Add<web::Label>("lbl4", "完成")),
      chkbx2(rgn1.Add<web::CheckBox>("chkbx2", "是")),
      btnpost(rgn1.Add<web::Button>("btnpost", "发布任务")),
      btnjieshou(rgn1.Add<web::Button>("btnjieshou", "任务完成")),
      btn1(rgn1.Add<web::Button>("btn1", "导出数据")),
      btn2(rgn1.Add<web::Button>("btn2", "表格刷新")),
      lbl7(rgn1.Add<web::Label>("lbl7", "lbl7")),
      export_directory_(UserSession().export_folder()) {
  // PageCreate has to follow DesignLayout because it overrides some of its positions: frm moves
  // from left 13, top 3 to left 2, top 0, and rgn1 and grid1 from left 13 to 2.
  DesignLayout();
  DesignGrid();
  PageCreate();
}

ReportPage::~ReportPage() = default;

void ReportPage::DesignLayout() {
  SetSize(782, 744);
  // Without a viewport line phones lay the page out 980 pixels wide and
  // shrink it; with it the entry form reflows to the screen.
  set_viewport("width=device-width, initial-scale=1.0");
  set_render_invisible(true);
  set_lock_on_submit(false);
  set_flow_on_phone(true);
  set_max_field_length(kMaxOtherField);

  frm.SetBounds(13, 3, 750, 98);
  rgn1.SetBounds(13, 107, 750, 252);
  rgn1.set_flow_on_phone(true);
  grid1.SetBounds(13, 365, 750, 585);

  Label1.SetBounds(16, 16, 66, 16);
  edt1.SetBounds(98, 16, 367, 21);
  lbl1.SetBounds(16, 48, 66, 16);
  cbb1.SetBounds(98, 48, 162, 21);
  // The first category is selected from the start, so a completion carries one even if the user
  // never opens the list.
  cbb1.set_item_index(0);
  cbb1.set_no_selection_text("-- No Selection --");
  lbl2.SetBounds(13, 86, 66, 16);
  edt3.SetBounds(98, 86, 367, 21);
  lbl5.SetBounds(16, 122, 66, 16);
  edt6.SetBounds(98, 122, 367, 21);
  lbl6.SetBounds(16, 160, 33, 16);
  edt2.SetBounds(98, 160, 121, 21);
  lbl3.SetBounds(485, 14, 33, 16);
  chkbx1.SetBounds(539, 14, 121, 21);
  lbl4.SetBounds(485, 40, 33, 16);
  chkbx2.SetBounds(539, 41, 121, 21);
  btnpost.SetBounds(13, 200, 75, 25);
  btnjieshou.SetBounds(112, 200, 75, 25);
  btn1.SetBounds(205, 200, 65, 25);
  btn2.SetBounds(304, 200, 75, 25);
  lbl7.SetBounds(429, 200, 36, 16);

  // The focus order departs from the screen order: after the three long text boxes come the check
  // boxes, then cbb1 and edt2, then the buttons.
  edt1.set_tab_order(2);
  edt3.set_tab_order(3);
  edt6.set_tab_order(4);
  chkbx1.set_tab_order(5);
  chkbx2.set_tab_order(6);
  cbb1.set_tab_order(7);
  edt2.set_tab_order(8);
  btnpost.set_tab_order(9);
  btnjieshou.set_tab_order(10);
  btn1.set_tab_order(11);
  btn2.set_tab_order(12);

  edt1.set_max_length(kMaxProjectName);
  edt1.set_field_caption("项目名称");
  edt3.set_max_length(kMaxHandling);
  edt3.set_field_caption("处理方式");
  edt6.set_max_length(kMaxPlan);
  edt6.set_field_caption("后续计划");
  edt2.set_max_length(kMaxTimeSpent);
  edt2.set_field_caption("耗时");

  btnpost.on_click = [this] { btnpostClick(); };
  btnjieshou.on_click = [this] { btnjieshouClick(); };
  btn1.on_click = [this] { btn1Click(); };
  btn2.on_click = [this] { btn2Click(); };
}

void ReportPage::DesignGrid() {
  grid1.set_columns(ReportGridColumns());
  grid1.set_rows_per_page(20);
  grid1.set_max_page_links(10);
  grid1.set_pager_captions("首页", "前页", "后页", "最后");
  grid1.set_find_hint("Find");
  // The page owns the source and the grid is given a bare pointer to it, so the source must stay
  // in place while the grid can still read rows.
  grid_source_ = std::make_unique<ReportGridSource>(UserSession().reports());
  grid1.set_data_source(grid_source_.get());
  grid1.on_async_link_click = [this](int column, int row) { grid1AsyncLinkClick(column, row); };
  grid1.on_async_button_click = [this](int column, int row) { grid1AsyncButtonClick(column, row); };
  grid1.on_find_timeout = [this] { application().ShowMessage(kFindTimeoutMessage); };
}

void ReportPage::PageCreate() {
  frm.set_top(0);
  frm.set_left(2);
  rgn1.set_left(2);
  grid1.set_left(2);
  lbl7.set_caption(UserSession().uname());
  // Nothing is picked yet, so there is no task to complete; a link click in the grid brings the
  // button back.
  btnjieshou.Hide();
}

bool ReportPage::CheckLoggedIn() {
  if (UserSession().logged_in()) return true;
  application().ShowMessage("请登录");
  return false;
}

bool ReportPage::TakeAction() {
  try {
    // Only a refusal for rate becomes an alert here; other exceptions pass on to the caller.
    UserSession().TakeAction();
    return true;
  } catch (const app::ActionThrottled&) {
    application().ShowMessage(std::string(kTooFrequent));
    return false;
  }
}

// A user "user" with task "17" picked shows as "user-17". Before a pick the id is empty and the
// text ends in the dash.
void ReportPage::ShowStatus() { lbl7.set_caption(UserSession().uname() + "-" + ssid_); }

void ReportPage::btnpostClick() {
  if (!CheckLoggedIn()) return;
  app::AppSession& session = UserSession();
  // Spent after the login check, so that a click refused there costs the account nothing.
  if (!TakeAction()) return;
  // Only the project name is saved; the store refreshes the grid's view.
  session.reports().Post(session.uname(), edt1.text());
  // ssid_ keeps the last pick, but the button stays hidden until a task is picked again.
  btnjieshou.Hide();
  ShowStatus();
}

void ReportPage::grid1AsyncLinkClick(int /*column_index*/, int row_index) {
  if (!CheckLoggedIn()) return;
  // The numbers are places in ReportGridColumns: 0 is the id, 3 the project name, 4 the handling
  // and 8 the plan, which the grid hides but which is still read here. If the places change there,
  // these must follow. The category, the time spent and the check boxes are not filled from the
  // row and keep what the form holds.
  edt1.set_text(grid1.GetCellValues(3, row_index));
  edt3.set_text(grid1.GetCellValues(4, row_index));
  edt6.set_text(grid1.GetCellValues(8, row_index));
  ssid_ = grid1.GetCellValues(0, row_index);
  btnjieshou.Show();
  ShowStatus();
}

void ReportPage::grid1AsyncButtonClick(int column_index, int row_index) {
  if (!CheckLoggedIn()) return;
  application().ShowMessage("列号" + std::to_string(column_index));
  application().ShowMessage("行号" + std::to_string(row_index));
  // Column 1 is the task's date.
  application().ShowMessage(grid1.GetCellValues(1, row_index));
}

void ReportPage::btnjieshouClick() {
  if (!CheckLoggedIn()) return;
  // Tested before TakeAction, so that a click without a picked task spends no action.
  if (ssid_.empty()) {
    application().ShowMessage("没有id号，请选择");
    return;
  }
  ShowStatus();
  app::AppSession& session = UserSession();
  app::TaskCompletion values;
  // The values are taken from the form as it stands now, with the user's edits since the pick, and
  // the logged-in user goes in as jiesr.
  values.jiesr = session.uname();
  values.chulfs = edt3.text();
  values.houxjh = edt6.text();
  values.sfgd = chkbx1.checked();
  values.sfwc = chkbx2.checked();
  values.haos = edt2.text();
  values.wentigl = cbb1.text();
  // The last step before the write: past the rate, the task stays unchanged and the form keeps its
  // input for another try.
  if (!TakeAction()) return;
  // A task deleted meanwhile is left alone; the grid is refreshed either way.
  session.reports().Complete(ssid_, values);
}

void ReportPage::btn1Click() {
  if (!CheckLoggedIn()) return;
  // Exports are bounded over the whole process: one past the queue is told
  // to come back at once, before anything is read or written.
  std::unique_ptr<app::ExportLimiter::Slot> turn;
  // `turn` is declared outside this block so that it is held until the function returns, through
  // the whole export. A session without a limiter exports with no turn at all.
  if (app::ExportLimiter* limiter = UserSession().export_limiter()) {
    turn = limiter->Enter();
    if (!turn) {
      spdlog::info("export of {} refused: every export turn is taken", UserSession().uname());
      application().ShowMessage(kExportBusyMessage);
      return;
    }
  }
  ExportWithTurn();
}

void ReportPage::ExportWithTurn() {
  ApplicationFileSender sender(application());
  try {
    app::AppSession& session = UserSession();
    const auto started = std::chrono::steady_clock::now();
    // The first call of path() creates the folder, so a failure to create it also ends in the
    // filesystem_error handler below.
    ExportReport(grid1.columns(), session.reports(), export_directory_.path(), &sender,
                 session.export_settings());
    if (const app::ExportLimiter* limiter = session.export_limiter()) {
      // Reached only when ExportReport has returned, so failed exports are not recorded. The time
      // covers reading, writing and the call to the sender. A file whose size cannot be read, for
      // instance because it is already gone, is recorded with 0 bytes.
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
      std::error_code unknown;
      const std::uintmax_t bytes = std::filesystem::file_size(export_directory_.path() / kExportFileName, unknown);
      limiter->RecordWritten(unknown ? 0 : bytes, took.count());
    }
  } catch (const xls::XlsError& e) {
    // The engine's messages are English and for the log; the user is told
    // in a word. Database errors go on to the server's error answer.
    spdlog::error("export of {} failed: {}", UserSession().uname(), e.what());
    application().ShowMessage(kExportFailedMessage);
  } catch (const std::filesystem::filesystem_error& e) {
    spdlog::error("export of {} failed: {}", UserSession().uname(), e.what());
    application().ShowMessage(kExportFailedMessage);
  }
}

// A refresh spends no action of the account, unlike posting and completing, which refresh the
// grid's view themselves.
void ReportPage::btn2Click() {
  if (!CheckLoggedIn()) return;
  UserSession().reports().Refresh();
}

}  // namespace pages
