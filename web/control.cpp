/*
 * Holds what the page controls share: the event field's value, the common attributes of an
 * element, and the walk over a container's children. A plain Control ignores form values, bounds
 * no field and refuses events; the kinds of control override what they need. Container passes each
 * call on to its children in the order they were added, so nested containers are reached by
 * recursion.
 */
#include "web/control.h"

#include <charconv>

namespace web {
namespace {

// Appends `prefix`, the number and `unit`.
void AppendLength(std::string& out, std::string_view prefix, int value, std::string_view unit) {
  // An int takes at most 11 characters with its sign, so the conversion cannot run out of room.
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out += prefix;
  out.append(digits, end);
  out += unit;
}

}  // namespace

// Control "grid", event "sort" and argument "2" give "grid:sort:2". Nothing is escaped, so a colon
// inside a part looks like a separator.
std::string EventValue(std::string_view control, std::string_view event, std::initializer_list<std::string_view> args) {
  std::string value(control);
  value += ':';
  value += event;
  for (std::string_view arg : args) {
    value += ':';
    value += arg;
  }
  return value;
}

Control::Control(std::string name) : name_(std::move(name)) {}
Control::~Control() = default;

void Control::SetBounds(int left, int top, int width, int height) {
  set_left(left);
  set_top(top);
  Set(width_, width);
  Set(height_, height);
}

void Control::set_font(Font font) { Set(font_, std::move(font)); }

// Left 8, top 16, width 100 and height 0 with the default font give
// "left:8px;top:16px;width:100px;font-size:10pt": a size of 0 is left out, so the content decides
// it.
Control::Box Control::MakeBox() const {
  Box box;
  box.classes = "wr-c ";
  box.classes += CssKind();
  AppendLength(box.style, "left:", left_, "px");
  AppendLength(box.style, ";top:", top_, "px");
  if (width_ > 0) AppendLength(box.style, ";width:", width_, "px");
  if (height_ > 0) AppendLength(box.style, ";height:", height_, "px");
  if (font_.size > 0) AppendLength(box.style, ";font-size:", font_.size, "pt");
  if (font_.bold) box.style += ";font-weight:bold";
  if (font_.italic) box.style += ";font-style:italic";
  if (font_.underline || font_.strike_out) {
    box.style += ";text-decoration:";
    box.style += font_.underline && font_.strike_out ? "underline line-through" : font_.underline ? "underline" : "line-through";
  }
  if (!font_.color.empty()) box.style += ";color:" + font_.color;
  // Shifted by one because a tabindex of 0 means document order in HTML: tab order 0 becomes "1",
  // and -1 leaves the attribute empty.
  if (tab_order_ >= 0) AppendLength(box.tabindex, "", tab_order_ + 1, "");
  box.hidden = !visible_;
  return box;
}

void Control::Render(HtmlWriter& out, const RenderOptions& options) const {
  if (!visible_ && !options.render_invisible) return;
  RenderControl(out, options);
}

void Control::BeforeRender() {}

void Control::ReadForm(const FormValues&) {}

void Control::CollectFieldLimits(FieldLimits&) const {}

bool Control::Dispatch(std::string_view, const std::vector<std::string>&) { return false; }

Control* Control::FindControl(std::string_view name) { return name == name_ ? this : nullptr; }

void Container::BeforeRender() {
  for (auto& child : children_) child->BeforeRender();
}

void Container::ReadForm(const FormValues& form) {
  for (auto& child : children_) child->ReadForm(form);
}

void Container::CollectFieldLimits(FieldLimits& limits) const {
  for (const auto& child : children_) child->CollectFieldLimits(limits);
}

// Depth first, the container itself before its children; with duplicate names the first match
// wins.
Control* Container::FindControl(std::string_view name) {
  if (name == this->name()) return this;
  for (auto& child : children_) {
    if (Control* found = child->FindControl(name)) return found;
  }
  return nullptr;
}

void Container::RenderChildren(HtmlWriter& out, const RenderOptions& options) const {
  for (const auto& child : children_) child->Render(out, options);
}

}  // namespace web
