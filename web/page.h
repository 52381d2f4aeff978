#pragma once
// A page: the top container of a session's controls, rendered as a whole
// HTML document around one form through which every event is submitted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/control.h"

namespace web {

class WebApplication;

// What a page needs from its session to be rendered.
struct DocumentContext {
  std::string_view title;
  std::string_view token;                // the session's request token
  std::uint64_t page_id = 0;             // which page object the form belongs to
  const std::vector<std::string>* alerts = nullptr;  // shown in order once the page is up
};

class Page : public Container {
 public:
  Page(WebApplication& application, std::string name);
  ~Page() override;

  WebApplication& application() const { return application_; }

  // Designed size of the page.
  void SetSize(int width, int height) { SetBounds(0, 0, width, height); }
  void set_title(std::string title) { Set(title_, std::move(title)); }
  const std::string& title() const { return title_; }
  // Content of a <meta name="viewport"> element; empty for none.
  void set_viewport(std::string content) { Set(viewport_, std::move(content)); }
  // Invisible controls are sent hidden (true) or left out of the page.
  void set_render_invisible(bool on) { render_invisible_ = on; }
  // Block all input while the page loads and while a submit is under way
  // (a second submit is refused either way).
  void set_lock_on_submit(bool on) { Set(lock_on_submit_, on); }
  void set_centered(bool on) { Set(centered_, on); }

  // Bound, in characters, of the fields no control bounds itself (the grid's
  // find box, the check boxes' markers, the event); 0, the default, leaves
  // them to the server's bound on the request's size.
  void set_max_field_length(std::size_t chars) { max_field_length_ = chars; }
  // The alert that refuses `form` because a field holds more characters
  // than its bound, or a one-line box a control character other than tab;
  // nothing when every field fits. Expects valid UTF-8.
  std::optional<std::string> CheckFieldLengths(const FormValues& form) const;

  // Lets the application destroy this page once the request is done.
  void Release();

  std::uint64_t page_id() const { return page_id_; }
  void set_page_id(std::uint64_t id) { page_id_ = id; }

  std::string RenderDocument(const DocumentContext& context);

 protected:
  void RenderControl(HtmlWriter& out, const RenderOptions& options) const override;
  std::string_view CssKind() const override { return "wr-page"; }

 private:
  WebApplication& application_;
  std::string title_;
  std::string viewport_;
  bool render_invisible_ = false;
  bool lock_on_submit_ = false;
  bool centered_ = false;
  std::size_t max_field_length_ = 0;
  std::uint64_t page_id_ = 0;
  std::size_t document_size_hint_ = 0;  // the last document's size, with room to spare

  // The fixed markup around the controls, built again when the page's
  // settings or the title change: up to the token's value, from there to
  // the page id's value, from there to the controls, and from the end of
  // the form to the alerts' data.
  void BuildDocumentFrame(std::string_view title);
  struct DocumentFrame {
    std::string to_token, to_page_id, to_controls, to_alerts;
    std::string title;
    std::uint64_t version = 0;
  };
  DocumentFrame frame_;
};

}  // namespace web
