/*
 * Builds small complete HTML documents without a page object: MessageDocument writes a titled text
 * with an optional link home, and ErrorPage fills it with the Chinese wording a fixed table holds
 * for a status.
 */
#include "web/message_page.h"

#include "web/html_writer.h"
#include "web/static_assets.h"

namespace web {
namespace {

struct ErrorText {
  HttpStatus status;
  std::string_view title;
  std::string_view text;
};

// The first entry doubles as the fallback of TextFor, so its wording has to suit a status the
// table lacks.
constexpr ErrorText kErrorTexts[] = {
    {HttpStatus::bad_request, "请求无效", "浏览器发来的请求无法识别，请返回首页重试。"},
    {HttpStatus::not_found, "页面不存在", "您要找的页面不存在。"},
    {HttpStatus::method_not_allowed, "请求无效", "此页面不接受这种请求。"},
    {HttpStatus::request_timeout, "请求超时", "请求未能及时送达，请重试。"},
    {HttpStatus::payload_too_large, "提交内容过大", "提交的内容超过了服务器允许的大小，未被保存。"},
    {HttpStatus::request_header_fields_too_large, "请求头过大", "请求头超过了服务器允许的大小。"},
    {HttpStatus::internal_server_error, "服务器错误", "请求未能完成，请稍后再试。"},
    {HttpStatus::service_unavailable, "服务器繁忙", "服务器繁忙，请稍后再试。"},
};

// The reference points into the static table and stays valid. A status without an entry gets the
// first one's text while ErrorPage keeps the status itself: 403 goes out as 403 with the words for
// a bad request.
const ErrorText& TextFor(HttpStatus status) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.status == status) return entry;
  }
  return kErrorTexts[0];
}

}  // namespace

std::string MessageDocument(std::string_view title, std::string_view text, bool link_home) {
  HtmlWriter out;
  out.Raw("<!DOCTYPE html>\n");
  out.Open("html", {{"lang", "zh-CN"}}).Open("head");
  out.Void("meta", {{"charset", "utf-8"}});
  out.Void("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1.0"}});
  out.Element("title", {}, title);
  out.Void("link", {{"rel", "stylesheet"}, {"href", StyleSheetUrl()}});
  out.Close("head").Open("body", {{"class", "wr-body"}});
  out.Element("div", {{"id", "wr-message"}, {"class", "wr-message"}}, text);
  if (link_home) {
    out.Open("div", {{"class", "wr-message"}}).Element("a", {{"href", "/"}}, "返回首页").Close("div");
  }
  out.Close("body").Close("html");
  return out.Take();
}

HttpResponse ErrorPage(HttpStatus status) {
  const ErrorText& text = TextFor(status);
  HttpResponse response{status, 11};
  response.set(boost::beast::http::field::content_type, "text/html; charset=utf-8");
  response.set(boost::beast::http::field::cache_control, "no-store");
  response.body() = MessageDocument(text.title, text.text, true);
  return response;
}

}  // namespace web
