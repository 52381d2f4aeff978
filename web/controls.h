#pragma once
// The basic controls of a page: label, edit, button, link, check box,
// combo box, region and frame.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "web/control.h"

namespace web {

using ClickHandler = std::function<void()>;

// Plain text; the caption is always escaped.
class Label : public Control {
 public:
  Label(std::string name, std::string caption = {});
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption) { Set(caption_, std::move(caption)); }

 protected:
  void RenderControl(HtmlWriter& out, const RenderOptions&) const override;
  std::string_view CssKind() const override { return "wr-label"; }

 private:
  std::string caption_;
};

// A one-line text box; a password box never sends its text back to the browser.
class Edit : public Control {
 public:
  explicit Edit(std::string name, std::string text = {});
  const std::string& text() const { return text_; }
  void set_text(std::string text) { Set(text_, std::move(text)); }
  bool password() const { return password_; }
  void set_password(bool password) { Set(password_, password); }
  // Placeholder shown while the box is empty.
  void set_placeholder(std::string text) { Set(placeholder_, std::move(text)); }
  // The most characters the box takes (0: the page's bound). The browser is
  // told too, so a user cannot type more; a longer value sent anyway
  // refuses the whole submit.
  void set_max_length(std::size_t chars) { Set(max_length_, chars); }
  std::size_t max_length() const { return max_length_; }
  // What the box holds, named in the alert that refuses a too long value.
  void set_field_caption(std::string caption) { field_caption_ = std::move(caption); }

  void ReadForm(const FormValues& form) override;
  void CollectFieldLimits(FieldLimits& limits) const override;

 protected:
  void RenderControl(HtmlWriter& out, const RenderOptions&) const override;
  std::string_view CssKind() const override { return "wr-edit"; }

 private:
  void WriteInput(HtmlWriter& out) const;
  std::string text_;
  std::string placeholder_;
  std::string field_caption_;
  std::size_t max_length_ = 0;
  bool password_ = false;
};

// A push button that raises OnClick on the server.
class Button : public Control {
 public:
  Button(std::string name, std::string caption);
  const std::string& caption() const { return caption_; }
  void set_caption(std::string caption) { Set(caption_, std::move(caption)); }
  ClickHandler on_click;

  bool Dispatch(std::string_view event, const std::vector<std::string>& args) override;

 protected:
  void RenderControl(HtmlWriter& out, const RenderOptions&) const override;
  std::string_view CssKind() const override { return "wr-button"; }

 private:
  void WriteButton(HtmlWriter& out) const;
  std::string caption_;
};

// A text link; with no OnClick it does nothing when clicked.
class Link : public Button {
 public:
  using Button::Button;

 protected:
  std::string_view CssKind() const override { return "wr-link"; }
};

class CheckBox : public Control {
 public:
  CheckBox(std::string name, std::string caption);
  bool checked() const { return checked_; }
  void set_checked(bool checked) { Set(checked_, checked); }
  const std::string& caption() const { return caption_; }

  void ReadForm(const FormValues& form) override;

 protected:
  void RenderControl(HtmlWriter& out, const RenderOptions&) const override;
  std::string_view CssKind() const override { return "wr-check"; }

 private:
  void WriteCheckBox(HtmlWriter& out) const;
  std::string caption_;
  bool checked_ = false;
};

// A drop-down list; item_index -1 means no selection.
class ComboBox : public Control {
 public:
  ComboBox(std::string name, std::vector<std::string> items);
  const std::vector<std::string>& items() const { return items_; }
  int item_index() const { return item_index_; }
  void set_item_index(int index);
  // The selected item's text; empty without a selection.
  std::string text() const;
  void set_no_selection_text(std::string text) { Set(no_selection_text_, std::move(text)); }

  void ReadForm(const FormValues& form) override;

 protected:
  void RenderControl(HtmlWriter& out, const RenderOptions&) const override;
  std::string_view CssKind() const override { return "wr-combo"; }

 private:
  void WriteSelect(HtmlWriter& out) const;
  std::vector<std::string> items_;
  int item_index_ = -1;
  std::string no_selection_text_;
};

// A bordered, optionally coloured area holding other controls.
class Region : public Container {
 public:
  using Container::Container;
  void set_color(std::string css_color) { Set(color_, std::move(css_color)); }
  void set_border(bool border) { Set(border_, border); }

 protected:
  void RenderControl(HtmlWriter& out, const RenderOptions& options) const override;
  std::string_view CssKind() const override { return "wr-region"; }

 private:
  std::string color_;
  bool border_ = true;
};

// A reusable block of controls placed on a page.
class Frame : public Container {
 public:
  using Container::Container;

 protected:
  void RenderControl(HtmlWriter& out, const RenderOptions& options) const override;
  std::string_view CssKind() const override { return "wr-frame"; }
};

}  // namespace web
