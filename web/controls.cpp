/*
 * Draws the basic controls as HTML and takes back what the browser submits for them. Markup goes
 * through Fragment, so it is rebuilt only after a change made through Set, or when a button gains
 * or loses its handler. ReadForm stores submitted values through the same setters, so a value that
 * really differs makes the next render build anew. Containers keep only their opening tag this way
 * and render their children each time.
 */
#include "web/controls.h"

namespace web {
namespace {

std::string Classes(const std::string& base, bool flow) { return flow ? base + " wr-flow-sm" : base; }

}  // namespace

Label::Label(std::string name, std::string caption) : Control(std::move(name)), caption_(std::move(caption)) {}

void Label::RenderControl(HtmlWriter& out, const RenderOptions&) const {
  // The key is 0 because everything drawn here changes through Set, which raises the version.
  // Attributes that do not apply are passed with an empty name.
  out.Raw(Fragment(0, [&](HtmlWriter& fragment) {
    const Box box = MakeBox();
    fragment.Element("span",
                     {{"id", name()}, {"class", box.classes}, {"style", box.style}, {box.hidden ? "hidden" : "", ""}},
                     caption_);
  }));
}

Edit::Edit(std::string name, std::string text) : Control(std::move(name)), text_(std::move(text)) {}

void Edit::ReadForm(const FormValues& form) {
  // A field missing from the form leaves the text alone; one sent empty clears it.
  if (auto value = form.Get(name())) set_text(std::move(*value));
}

// A password box without its own maximum adds no entry, so the page's bound applies to it. With a
// maximum it gets one, but without the one-line rule against control characters.
void Edit::CollectFieldLimits(FieldLimits& limits) const {
  // A password is only hashed, never shown: what it holds is its owner's affair.
  if (max_length_ > 0 || !password_) limits[name()] = FieldLimit{max_length_, field_caption_, !password_};
}

void Edit::RenderControl(HtmlWriter& out, const RenderOptions&) const {
  out.Raw(Fragment(0, [&](HtmlWriter& fragment) { WriteInput(fragment); }));
}

void Edit::WriteInput(HtmlWriter& out) const {
  const Box box = MakeBox();
  // Browsers count UTF-16 units here, which is never fewer than the
  // characters the server counts: what a browser lets through passes.
  std::string max_length = max_length_ > 0 ? std::to_string(max_length_) : std::string{};
  // A password's value is written empty even when text_ holds one, so the stored text never
  // reaches the page source.
  out.Void("input", {{"id", name()},
                     {"name", name()},
                     {"type", password_ ? "password" : "text"},
                     {"value", password_ ? std::string_view{} : std::string_view{text_}},
                     {"class", box.classes},
                     {"style", box.style},
                     {box.tabindex.empty() ? "" : "tabindex", box.tabindex},
                     {hint().empty() ? "" : "title", hint()},
                     {placeholder_.empty() ? "" : "placeholder", placeholder_},
                     {max_length.empty() ? "" : "maxlength", max_length},
                     {password_ ? "autocomplete" : "", "current-password"},
                     {box.hidden ? "hidden" : "", ""}});
}

Button::Button(std::string name, std::string caption) : Control(std::move(name)), caption_(std::move(caption)) {}

// False for another event or when no handler is set, so an event value made up for an inert button
// runs nothing.
bool Button::Dispatch(std::string_view event, const std::vector<std::string>&) {
  if (event != "click" || !on_click) return false;
  on_click();
  return true;
}

void Button::RenderControl(HtmlWriter& out, const RenderOptions&) const {
  // Whether a handler is set is part of the markup, and on_click is assigned directly.
  out.Raw(Fragment(on_click ? 1 : 0, [&](HtmlWriter& fragment) { WriteButton(fragment); }));
}

void Button::WriteButton(HtmlWriter& out) const {
  const Box box = MakeBox();
  // A control without a handler is an inert button: clicking it sends nothing.
  std::string event = on_click ? EventValue(name(), "click") : std::string{};
  // A submit button sends its name and value only when it is the one pressed. That is how the
  // server learns which was clicked: a button "save" sends the event field with "save:click".
  out.Element("button",
              {{"id", name()},
               {"type", on_click ? "submit" : "button"},
               {on_click ? "name" : "", kEventField},
               {on_click ? "value" : "", event},
               {"class", box.classes},
               {"style", box.style},
               {box.tabindex.empty() ? "" : "tabindex", box.tabindex},
               {hint().empty() ? "" : "title", hint()},
               {box.hidden ? "hidden" : "", ""}},
              caption_);
}

CheckBox::CheckBox(std::string name, std::string caption) : Control(std::move(name)), caption_(std::move(caption)) {}

// For a box "agree", a form with "agree$" alone unticks it, one with both fields ticks it, and one
// with neither leaves it as it was.
void CheckBox::ReadForm(const FormValues& form) {
  // A browser sends nothing for an unticked box: the marker field says the
  // box was on the submitted page at all.
  if (form.Has(name() + "$")) set_checked(form.Has(name()));
}

void CheckBox::RenderControl(HtmlWriter& out, const RenderOptions&) const {
  out.Raw(Fragment(0, [&](HtmlWriter& fragment) { WriteCheckBox(fragment); }));
}

void CheckBox::WriteCheckBox(HtmlWriter& out) const {
  const Box box = MakeBox();
  // The label wraps the input, so a click on the caption toggles the box too. The hidden attribute
  // only stops the display: both inputs are still submitted, and the state survives the round
  // trip.
  out.Open("label", {{"class", box.classes}, {"style", box.style}, {box.hidden ? "hidden" : "", ""}});
  out.Void("input", {{"type", "hidden"}, {"name", name() + "$"}, {"value", "1"}});
  out.Void("input", {{"id", name()},
                     {"name", name()},
                     {"type", "checkbox"},
                     {"value", "1"},
                     {box.tabindex.empty() ? "" : "tabindex", box.tabindex},
                     {checked_ ? "checked" : "", ""}});
  out.Element("span", {}, caption_);
  out.Close("label");
}

ComboBox::ComboBox(std::string name, std::vector<std::string> items)
    : Control(std::move(name)), items_(std::move(items)) {}

// An index outside the list becomes -1: with three items, 3 and -5 both mean no selection. The
// items are fixed at construction, so text() can index them without a check of its own.
void ComboBox::set_item_index(int index) {
  Set(item_index_, index >= 0 && index < static_cast<int>(items_.size()) ? index : -1);
}

std::string ComboBox::text() const { return item_index_ >= 0 ? items_[item_index_] : std::string{}; }

void ComboBox::ReadForm(const FormValues& form) {
  auto value = form.Get(name());
  if (!value) return;
  int index = -1;
  // stoi stops at the first character that is no digit, so "2x" yields 2 with one character used
  // and is refused by the length check. Empty or overflowing input throws. In each case the
  // selection is cleared, not kept.
  try {
    std::size_t used = 0;
    index = std::stoi(*value, &used);
    if (used != value->size()) index = -1;
  } catch (const std::exception&) {
    index = -1;
  }
  set_item_index(index);
}

void ComboBox::RenderControl(HtmlWriter& out, const RenderOptions&) const {
  out.Raw(Fragment(0, [&](HtmlWriter& fragment) { WriteSelect(fragment); }));
}

void ComboBox::WriteSelect(HtmlWriter& out) const {
  const Box box = MakeBox();
  out.Open("select", {{"id", name()},
                      {"name", name()},
                      {"class", box.classes},
                      {"style", box.style},
                      {box.tabindex.empty() ? "" : "tabindex", box.tabindex},
                      {box.hidden ? "hidden" : "", ""}});
  // Without this entry a browser would show the first item as chosen while the server holds no
  // selection, and would submit it as 0. Sent back, "-1" parses to no selection again. Once an
  // item is selected the entry is gone, so the user cannot return to none.
  if (item_index_ < 0) out.Element("option", {{"value", "-1"}, {"selected", ""}}, no_selection_text_);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    std::string value = std::to_string(i);
    out.Element("option", {{"value", value}, {static_cast<int>(i) == item_index_ ? "selected" : "", ""}}, items_[i]);
  }
  out.Close("select");
}

void Region::RenderControl(HtmlWriter& out, const RenderOptions& options) const {
  // Only the opening tag is kept. A child's change raises the child's version and not the
  // region's, so children inside the fragment would go stale; they are rendered after it, each
  // with its own fragment, and the closing tag is written directly.
  out.Raw(Fragment(0, [&](HtmlWriter& fragment) {
    const Box box = MakeBox();
    std::string style = box.style;
    // Appended after the box's style, which always starts with left and top, so the leading
    // semicolon is right.
    if (!color_.empty()) style += ";background-color:" + color_;
    if (border_) style += ";border:1px solid #b9c2cc";
    fragment.Open("div", {{"id", name()},
                          {"class", Classes(box.classes, flow_on_phone())},
                          {"style", style},
                          {box.hidden ? "hidden" : "", ""}});
  }));
  RenderChildren(out, options);
  out.Raw("</div>");
}

void Frame::RenderControl(HtmlWriter& out, const RenderOptions& options) const {
  // As in Region, the children stay out of the kept markup; a frame adds no colour or border of
  // its own.
  out.Raw(Fragment(0, [&](HtmlWriter& fragment) {
    const Box box = MakeBox();
    fragment.Open("div", {{"id", name()},
                          {"class", Classes(box.classes, flow_on_phone())},
                          {"style", box.style},
                          {box.hidden ? "hidden" : "", ""}});
  }));
  RenderChildren(out, options);
  out.Raw("</div>");
}

}  // namespace web
