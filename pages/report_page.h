#pragma once
// The report page: post a task, pick one in the grid, fill in how it was
// handled and complete it, refresh the grid, export it.
#include <memory>
#include <string>

#include "pages/nav_bar.h"
#include "pages/report_export.h"
#include "pages/report_grid_source.h"
#include "web/controls.h"
#include "web/data_grid.h"
#include "web/page.h"

namespace pages {

// The alert of a find that ran out of its time.
inline constexpr const char* kFindTimeoutMessage = "查找超时，请输入更长的文字";
// The five problem categories, in the order the combo box lists them.
inline constexpr const char* kCategories[] = {"安装调试", "操作咨询", "故障处理", "产品质量", "项目管理"};

class ReportPage : public web::Page {
 public:
  explicit ReportPage(web::WebApplication& application);
  ~ReportPage() override;

  // The id of the task last picked in the grid; empty until a pick.
  const std::string& ssid() const { return ssid_; }

  NavBar& frm;
  web::Region& rgn1;
  web::DataGrid& grid1;
  web::Label& Label1;
  web::Edit& edt1;
  web::Label& lbl1;
  web::ComboBox& cbb1;
  web::Label& lbl2;
  web::Edit& edt3;
  web::Label& lbl5;
  web::Edit& edt6;
  web::Label& lbl6;
  web::Edit& edt2;
  web::Label& lbl3;
  web::CheckBox& chkbx1;
  web::Label& lbl4;
  web::CheckBox& chkbx2;
  web::Button& btnpost;
  web::Button& btnjieshou;
  web::Button& btn1;
  web::Button& btn2;
  web::Label& lbl7;

 private:
  void DesignLayout();
  void DesignGrid();
  void PageCreate();
  // Handlers refuse to work for a session that is not logged in.
  bool CheckLoggedIn();
  // Spends one post or completion of the account; false, with an alert, past its rate.
  bool TakeAction();
  void ShowStatus();

  void btnpostClick();
  void grid1AsyncLinkClick(int column_index, int row_index);
  void grid1AsyncButtonClick(int column_index, int row_index);
  void btnjieshouClick();
  void btn1Click();
  // The export itself, once its turn is held.
  void ExportWithTurn();
  void btn2Click();

  std::string ssid_;
  std::unique_ptr<ReportGridSource> grid_source_;
  // Where this page's exports are written (exporter1's folder).
  ExportDirectory export_directory_;
};

}  // namespace pages
