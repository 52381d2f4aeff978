// Runs submitted forms through a session the way the server does, without a
// network: each input line is one form body, decoded and handed to the
// session's event handling, and the page is rendered after it. Unless the
// first byte says otherwise, each form carries the session's token and the
// page's id, so the fuzzer reaches the controls and their events. The only
// exception allowed out is the one the page's own failing button throws.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "web/controls.h"
#include "web/data_grid.h"
#include "web/form_values.h"
#include "web/grid_data_source.h"
#include "web/page.h"
#include "web/web_application.h"

namespace {

constexpr std::string_view kToken = "tok";

// 57 rows of two fields: a few pages of the grid, and a last page part full.
class TableSource : public web::GridDataSource {
 public:
  int RowCount() override { return 57; }
  std::vector<Row> Rows(const std::vector<std::string>& fields, int offset, int limit) override {
    std::vector<Row> rows;
    for (int r = offset; r >= 0 && r < RowCount() && r < offset + limit; ++r) {
      Row row;
      for (const std::string& field : fields) row.push_back(field + "-" + std::to_string(r));
      rows.push_back(std::move(row));
    }
    return rows;
  }
};

class SecondPage : public web::Page {
 public:
  explicit SecondPage(web::WebApplication& app) : Page(app, "SecondPage") {
    Add<web::Button>("back", "Back").on_click = [this] { Release(); };
  }
};

class ProbePage : public web::Page {
 public:
  ProbePage(web::WebApplication& app, TableSource& source) : Page(app, "ProbePage") {
    SetSize(400, 300);
    auto& name = Add<web::Edit>("name");
    name.set_max_length(8);
    Add<web::Edit>("secret").set_password(true);
    auto& flag = Add<web::CheckBox>("flag", "yes");
    auto& pick = Add<web::ComboBox>("pick", std::vector<std::string>{"a", "b"});
    auto& echo = Add<web::Label>("echo");
    Add<web::Button>("show", "Show").on_click = [&, this] {
      echo.set_caption(name.text() + "|" + (flag.checked() ? "on" : "off") + "|" + pick.text());
      application().ShowMessage("hello " + name.text());
    };
    Add<web::Button>("hiddenbtn", "Hidden").Hide();
    Add<web::Button>("quit", "Quit").on_click = [this] { application().Terminate("exit"); };
    Add<web::Button>("next", "Next").on_click = [this] {
      Release();
      application().Show(std::make_unique<SecondPage>(application()));
    };
    Add<web::Button>("fail", "Fail").on_click = [] { throw std::runtime_error("fail"); };
    Add<web::Button>("login", "Login").on_click = [this] { application().RenewSession(); };
    auto& grid = Add<web::DataGrid>("grid");
    grid.set_rows_per_page(10);
    grid.set_data_source(&source);
    grid.set_columns({{.title = "A", .field = "a"},
                      {.title = "B", .field = "b", .kind = web::GridColumnKind::kLink},
                      {.title = "C", .kind = web::GridColumnKind::kButton, .text_template = "(#a)/(#b)"}});
    grid.on_async_link_click = [this](int column, int row) {
      application().ShowMessage(std::to_string(column) + ":" + std::to_string(row));
    };
  }
};

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool raw = data[0] & 1;  // the input's forms go as they are
  TableSource source;
  web::WebApplication app(std::string(kToken), [&](web::WebApplication& a) { return std::make_unique<ProbePage>(a, source); });
  web::CurrentApplicationScope scope(&app);
  app.set_client("127.0.0.1", "fuzz");
  int requests = 0;
  for (std::string_view line : Lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1))) {
    if (app.terminated() || ++requests > 16) break;
    std::string body;
    if (!raw) {
      body = "_t=" + app.token() + "&_p=" + std::to_string(app.active_page().page_id()) + "&";
    }
    body.append(line);
    try {
      app.HandleEvent(web::FormValues::Parse(body));
    } catch (const std::runtime_error& error) {
      if (std::string_view(error.what()) != "fail") throw;
    }
    (void)app.TakeRenewRequest();
    (void)app.TakeFileAnswer();
    (void)app.RenderPage("fuzz");
  }
  app.Close();
  return 0;
}
