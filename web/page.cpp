/*
 * Renders a page as a whole HTML document and checks the lengths of submitted fields. The parts
 * that stay the same between renders are kept as four pieces in frame_, and RenderDocument writes
 * the token, the page id, the controls and the alerts into the gaps between and after them.
 * BuildDocumentFrame makes the pieces anew only when the title or version() has changed.
 */
#include "web/page.h"

#include "web/form_text.h"
#include "web/static_assets.h"
#include "web/web_application.h"

namespace web {
namespace {

// The alert says that the named field is too long and how many characters it may have; an empty
// caption is replaced by a word for "input".
std::string TooLongAlert(const std::string& caption, std::size_t max_chars) {
  return (caption.empty() ? std::string("输入内容") : caption) + "过长，最多" + std::to_string(max_chars) + "个字符";
}

}  // namespace

Page::Page(WebApplication& application, std::string name) : Container(std::move(name)), application_(application) {}

Page::~Page() = default;

void Page::Release() { application_.Release(*this); }

// The first failing field decides the alert, and nullopt means that all passed. A field's own
// limit wins when positive, otherwise the page's max_field_length_ applies, also to fields the
// page does not know; 0 in both leaves the length unbounded. The one-line test comes first, so it
// holds even for fields without a length limit.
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

// The fragment leaves its div open on purpose: the children go inside, and the raw closing tag at
// the end matches it.
void Page::RenderControl(HtmlWriter& out, const RenderOptions& options) const {
  out.Raw(Fragment(0, [&](HtmlWriter& fragment) {
    std::string classes = MakeBox().classes;
    if (flow_on_phone()) classes += " wr-flow-sm";
    if (centered_) classes += " wr-centered";
    std::string style = "width:" + std::to_string(width()) + "px;height:" + std::to_string(height()) + "px";
    fragment.Open("div", {{"id", name()}, {"class", classes}, {"style", style}});
  }));
  RenderChildren(out, options);
  out.Raw("</div>");
}

// Each cut falls where a per-render value goes, so a piece may end inside an open quote that the
// next one closes. A change of viewport_ or lock_on_submit_ shows only once version() or the title
// changes too.
void Page::BuildDocumentFrame(std::string_view title) {
  HtmlWriter out;
  out.Raw("<!DOCTYPE html>\n");
  out.Open("html", {{"lang", "zh-CN"}});
  out.Open("head");
  out.Void("meta", {{"charset", "utf-8"}});
  if (!viewport_.empty()) out.Void("meta", {{"name", "viewport"}, {"content", viewport_}});
  out.Element("title", {}, title);
  out.Void("link", {{"rel", "stylesheet"}, {"href", StyleSheetUrl()}});
  // Deferred, the script runs after the whole document is parsed and so finds the alerts block at
  // its very end.
  out.Open("script", {{"src", ScriptUrl()}, {"defer", ""}}).Close("script");
  out.Close("head");
  out.Open("body", {{"class", lock_on_submit_ ? "wr-body wr-locked" : "wr-body"}});
  out.Open("form", {{"id", "wr-form"},
                    {"method", "post"},
                    {"action", kEventPath},
                    {"autocomplete", "off"},
                    {"data-wr-lock", lock_on_submit_ ? "1" : "0"}});
  // The two hidden fields' values are written per render.
  out.Raw("<input type=\"hidden\" name=\"").Text(kTokenField).Raw("\" value=\"");
  frame_.to_token = out.Take();

  // The writer is reused, and clearing it makes sure that no text of the last piece gets into the
  // next.
  out.Clear();
  out.Raw("\"><input type=\"hidden\" name=\"").Text(kPageField).Raw("\" value=\"");
  frame_.to_page_id = out.Take();

  out.Clear();
  out.Raw("\">");
  // Enter in a text box submits the form's first button: let that be one
  // that raises nothing.
  out.Open("button", {{"type", "submit"},
                      {"name", kEventField},
                      {"value", ""},
                      {"class", "wr-default"},
                      {"tabindex", "-1"},
                      {"aria-hidden", "true"}})
      .Close("button");
  frame_.to_controls = out.Take();

  out.Clear();
  out.Close("form");
  out.Open("div", {{"id", "wr-busy"}, {"class", "wr-busy"}, {"hidden", ""}})
      .Element("span", {{"class", "wr-spinner"}}, "")
      .Close("div");
  if (lock_on_submit_) out.Open("div", {{"id", "wr-lock"}, {"class", "wr-lock"}}).Close("div");
  // The JSON type keeps the browser from running the block. It stays open here; RenderDocument
  // closes it after the alerts.
  out.Open("script", {{"type", "application/json"}, {"id", "wr-alerts"}});
  frame_.to_alerts = out.Take();

  // These two are what RenderDocument compares to decide whether the pieces still fit.
  frame_.title = title;
  frame_.version = version();
}

std::string Page::RenderDocument(const DocumentContext& context) {
  // Runs before the title and version are read, so that a change it makes to either reaches this
  // very document.
  BeforeRender();
  const std::string_view title = title_.empty() ? context.title : std::string_view{title_};
  if (frame_.to_token.empty() || frame_.version != version() || frame_.title != title) BuildDocumentFrame(title);
  HtmlWriter out;
  // A page is rendered again and again at about the same size.
  out.Reserve(document_size_hint_);
  out.Raw(frame_.to_token).Text(context.token);
  out.Raw(frame_.to_page_id).Number(static_cast<long long>(context.page_id));
  out.Raw(frame_.to_controls);
  RenderOptions options;
  options.render_invisible = render_invisible_;
  Render(out, options);
  out.Raw(frame_.to_alerts);
  // Alerts travel as JSON data, never as script text.
  out.Raw("[");
  // A null list and an empty one both leave an empty JSON array.
  if (context.alerts) {
    for (std::size_t i = 0; i < context.alerts->size(); ++i) {
      if (i) out.Raw(",");
      // A closing script tag within an alert's text would end the block early, so ordinary JSON
      // quoting would not be enough here.
      out.Raw(JsonStringForScript((*context.alerts)[i]));
    }
  }
  out.Raw("]</script></body></html>");
  // One eighth is added so that a slightly longer next render still fits: 80000 bytes reserve
  // 90000. It must be measured before Take() hands the text over.
  document_size_hint_ = out.str().size() + out.str().size() / 8;
  return out.Take();
}

}  // namespace web
