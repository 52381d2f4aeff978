#pragma once
// Server-side page controls. A control lives in its page for the whole
// session, renders itself as HTML under its designer name (the HTML id),
// takes the value the browser sent for it and raises its events.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/form_values.h"
#include "web/html_writer.h"

namespace web {

// Name of the form field that carries an event: "<control>:<event>[:arg...]".
inline constexpr std::string_view kEventField = "_ev";

struct Font {
  std::string name;   // empty for the page's font
  int size = 10;      // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  std::string color;  // "#rrggbb"; empty for the default

  bool operator==(const Font&) const = default;
};

struct RenderOptions {
  // Invisible controls are sent hidden (true) or left out (false).
  bool render_invisible = false;
};

// The longest text, in characters, a submitted field may hold, and the
// field's name for the alert that refuses a longer one (may be empty).
struct FieldLimit {
  std::size_t max_chars = 0;  // 0: the page's bound
  std::string caption;
  // A one-line box: no control character but tab is taken.
  bool one_line = false;
};
// Bounds by form field name.
using FieldLimits = std::map<std::string, FieldLimit, std::less<>>;

// The event field value that raises `event` on `control` with `args`.
std::string EventValue(std::string_view control, std::string_view event, std::initializer_list<std::string_view> args = {});

class Control {
 public:
  explicit Control(std::string name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& name() const { return name_; }

  void SetBounds(int left, int top, int width, int height);
  int left() const { return left_; }
  int top() const { return top_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void set_left(int left) { Set(left_, left); }
  void set_top(int top) { Set(top_, top); }

  bool visible() const { return visible_; }
  void set_visible(bool visible) { Set(visible_, visible); }
  void Show() { set_visible(true); }
  void Hide() { set_visible(false); }

  // Position in the keyboard order; -1 leaves the browser's order.
  int tab_order() const { return tab_order_; }
  void set_tab_order(int order) { Set(tab_order_, order); }

  const Font& font() const { return font_; }
  void set_font(Font font);
  const std::string& hint() const { return hint_; }
  void set_hint(std::string hint) { Set(hint_, std::move(hint)); }

  // Grows with every change of what the control renders: a fragment kept
  // from an earlier render is used again only while this is what it was.
  std::uint64_t version() const { return version_; }

  // Writes the control, or nothing when it is invisible and the page leaves
  // invisible controls out.
  void Render(HtmlWriter& out, const RenderOptions& options) const;

  // Called on every control of a page right before it is rendered, so a
  // control can read fresh data (the grid reads its page of rows here).
  virtual void BeforeRender();
  // Takes what the browser sent for this control (and its children).
  virtual void ReadForm(const FormValues& form);
  // Adds the bounds of the fields this control (and its children) submits;
  // fields no control bounds get the page's bound.
  virtual void CollectFieldLimits(FieldLimits& limits) const;
  // Raises `event`; false when the control has no such event.
  virtual bool Dispatch(std::string_view event, const std::vector<std::string>& args);
  // This control or one of its children by designer name.
  virtual Control* FindControl(std::string_view name);

 protected:
  // The common attributes of a control's element.
  struct Box {
    std::string classes;
    std::string style;
    std::string tabindex;
    bool hidden = false;
  };
  // Worked out from the control's settings when a fragment is built.
  Box MakeBox() const;
  // Writes the control's element(s).
  virtual void RenderControl(HtmlWriter& out, const RenderOptions& options) const = 0;
  // CSS class naming the kind of control (wr-label, wr-edit, ...).
  virtual std::string_view CssKind() const = 0;

  // Marks that what the control renders has changed.
  void Changed() { ++version_; }
  // Assigns `value` to `field`, and marks a change when it differs.
  template <typename T, typename U>
  void Set(T& field, U&& value) {
    if (field == value) return;
    field = std::forward<U>(value);
    Changed();
  }
  // The markup `build` writes (as `build(HtmlWriter&)`), kept while the
  // control's version and `key` stay as they were when it was built.
  template <typename Build>
  std::string_view Fragment(std::uint64_t key, Build&& build) const {
    if (fragment_version_ != version_ || fragment_key_ != key || fragment_.empty()) {
      HtmlWriter out;
      build(out);
      fragment_ = out.Take();
      fragment_version_ = version_;
      fragment_key_ = key;
    }
    return fragment_;
  }

 private:
  std::string name_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  int tab_order_ = -1;
  Font font_;
  std::string hint_;
  std::uint64_t version_ = 0;
  mutable std::string fragment_;
  mutable std::uint64_t fragment_version_ = 0;
  mutable std::uint64_t fragment_key_ = 0;
};

// A control that holds other controls, positioned inside it.
class Container : public Control {
 public:
  using Control::Control;

  template <typename T, typename... Args>
  T& Add(Args&&... args) {
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *control;
    children_.push_back(std::move(control));
    return ref;
  }
  const std::vector<std::unique_ptr<Control>>& children() const { return children_; }

  // On narrow screens lay the children out one after another instead of at
  // their designed positions.
  void set_flow_on_phone(bool flow) { Set(flow_on_phone_, flow); }
  bool flow_on_phone() const { return flow_on_phone_; }

  void BeforeRender() override;
  void ReadForm(const FormValues& form) override;
  void CollectFieldLimits(FieldLimits& limits) const override;
  Control* FindControl(std::string_view name) override;

 protected:
  void RenderChildren(HtmlWriter& out, const RenderOptions& options) const;

 private:
  std::vector<std::unique_ptr<Control>> children_;
  bool flow_on_phone_ = false;
};

}  // namespace web
