/*
 * Supplies the parts that controls share: the common box of classes and styles, and default hooks
 * that do nothing. Render builds the box and passes it to the derived class's RenderControl.
 * Container repeats rendering preparation, form reading, field limits and name lookup over its
 * children in the order they were added.
 */
#include "web/control.h"

namespace web {

// Control "grid", event "sort" and argument "2" give "grid:sort:2".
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
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void Control::Render(HtmlWriter& out, const RenderOptions& options) const {
  if (!visible_ && !options.render_invisible) return;
  Box box;
  box.classes = "wr-c ";
  box.classes += CssKind();
  box.style = "left:" + std::to_string(left_) + "px;top:" + std::to_string(top_) + "px";
  // A width or height of 0 writes no declaration, leaving that size to the browser and the style
  // sheet.
  if (width_ > 0) box.style += ";width:" + std::to_string(width_) + "px";
  if (height_ > 0) box.style += ";height:" + std::to_string(height_) + "px";
  if (font_.size > 0) box.style += ";font-size:" + std::to_string(font_.size) + "pt";
  if (font_.bold) box.style += ";font-weight:bold";
  if (font_.italic) box.style += ";font-style:italic";
  if (font_.underline || font_.strike_out) {
    // Both lines go into one declaration, since a second text-decoration would replace the first.
    box.style += ";text-decoration:";
    box.style += font_.underline && font_.strike_out ? "underline line-through" : font_.underline ? "underline" : "line-through";
  }
  if (!font_.color.empty()) box.style += ";color:" + font_.color;
  // Shifted by one because tabindex 0 means the document's own order in HTML: tab order 0 becomes
  // 1, and -1 leaves the attribute text empty.
  if (tab_order_ >= 0) box.tabindex = std::to_string(tab_order_ + 1);
  box.hidden = !visible_;
  RenderControl(out, box, options);
}

void Control::BeforeRender() {}

void Control::ReadForm(const FormValues&) {}

void Control::CollectFieldLimits(FieldLimits&) const {}

// Container does not override this, so an event has to be raised on the control itself, not on its
// parent.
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

// Searches depth first, itself before its children, so the first match wins when a name occurs
// twice.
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
