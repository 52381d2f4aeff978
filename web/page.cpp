#include "web/page.h"

#include "web/form_text.h"
#include "web/static_assets.h"
#include "web/web_application.h"

namespace web {
namespace {

std::string TooLongAlert(const std::string& caption, std::size_t max_chars) {
  return (caption.empty() ? std::string("输入内容") : caption) + "过长，最多" + std::to_string(max_chars) + "个字符";
}

}  // namespace

Page::Page(WebApplication& application, std::string name) : Container(std::move(name)), application_(application) {}

Page::~Page() = default;

void Page::Release() { application_.Release(*this); }

std::optional<std::string> Page::CheckFieldLengths(const FormValues& form) const {
  FieldLimits limits;
  CollectFieldLimits(limits);
  for (const auto& [field, value] : form.fields()) {
    auto limit = limits.find(field);
    const bool known = limit != limits.end();
    if (known && limit->second.one_line && HasLineControl(value)) return std::string(kInvalidTextAlert);
    const std::size_t max_chars = known && limit->second.max_chars > 0 ? limit->second.max_chars : max_field_length_;
    if (max_chars == 0) continue;
    // A text has no more characters than bytes: most fields need no count.
    if (value.size() <= max_chars || CharacterCount(value) <= max_chars) continue;
    return TooLongAlert(limit != limits.end() ? limit->second.caption : std::string{}, max_chars);
  }
  return std::nullopt;
}

void Page::RenderControl(HtmlWriter& out, const Box& box, const RenderOptions& options) const {
  std::string classes = box.classes;
  if (flow_on_phone()) classes += " wr-flow-sm";
  if (centered_) classes += " wr-centered";
  std::string style = "width:" + std::to_string(width()) + "px;height:" + std::to_string(height()) + "px";
  out.Open("div", {{"id", name()}, {"class", classes}, {"style", style}});
  RenderChildren(out, options);
  out.Close("div");
}

std::string Page::RenderDocument(const DocumentContext& context) {
  BeforeRender();
  HtmlWriter out;
  // A page is rendered again and again at about the same size.
  out.Reserve(document_size_hint_);
  out.Raw("<!DOCTYPE html>\n");
  out.Open("html", {{"lang", "zh-CN"}});
  out.Open("head");
  out.Void("meta", {{"charset", "utf-8"}});
  if (!viewport_.empty()) out.Void("meta", {{"name", "viewport"}, {"content", viewport_}});
  out.Element("title", {}, title_.empty() ? context.title : std::string_view{title_});
  out.Void("link", {{"rel", "stylesheet"}, {"href", StyleSheetUrl()}});
  out.Open("script", {{"src", ScriptUrl()}, {"defer", ""}}).Close("script");
  out.Close("head");

  out.Open("body", {{"class", lock_on_submit_ ? "wr-body wr-locked" : "wr-body"}});
  out.Open("form", {{"id", "wr-form"},
                    {"method", "post"},
                    {"action", kEventPath},
                    {"autocomplete", "off"},
                    {"data-wr-lock", lock_on_submit_ ? "1" : "0"}});
  out.Void("input", {{"type", "hidden"}, {"name", kTokenField}, {"value", context.token}});
  std::string page_id = std::to_string(context.page_id);
  out.Void("input", {{"type", "hidden"}, {"name", kPageField}, {"value", page_id}});
  // Enter in a text box submits the form's first button: let that be one
  // that raises nothing.
  out.Open("button", {{"type", "submit"},
                      {"name", kEventField},
                      {"value", ""},
                      {"class", "wr-default"},
                      {"tabindex", "-1"},
                      {"aria-hidden", "true"}})
      .Close("button");
  RenderOptions options;
  options.render_invisible = render_invisible_;
  Render(out, options);
  out.Close("form");
  out.Open("div", {{"id", "wr-busy"}, {"class", "wr-busy"}, {"hidden", ""}})
      .Element("span", {{"class", "wr-spinner"}}, "")
      .Close("div");
  if (lock_on_submit_) out.Open("div", {{"id", "wr-lock"}, {"class", "wr-lock"}}).Close("div");
  // Alerts travel as JSON data, never as script text.
  std::string alerts = "[";
  if (context.alerts) {
    for (std::size_t i = 0; i < context.alerts->size(); ++i) {
      if (i) alerts += ',';
      alerts += JsonStringForScript((*context.alerts)[i]);
    }
  }
  alerts += "]";
  out.Open("script", {{"type", "application/json"}, {"id", "wr-alerts"}}).Raw(alerts).Close("script");
  out.Close("body");
  out.Close("html");
  document_size_hint_ = out.str().size() + out.str().size() / 8;
  return out.Take();
}

}  // namespace web
