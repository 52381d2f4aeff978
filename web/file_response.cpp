#include "web/file_response.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <locale>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>

#include <boost/algorithm/string/predicate.hpp>

#include "web/static_assets.h"

namespace web {
namespace {

namespace http = boost::beast::http;

std::string FileBaseName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The file name for the quoted filename= form: printable ASCII only.
std::string AsciiFileName(std::string_view name) {
  // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores. Quotes and backslashes
  // are replaced as well, since they would end or escape the quoted string.
  std::string out;
  for (unsigned char c : name) out += c >= 0x20 && c < 0x7f && c != '"' && c != '\\' ? static_cast<char>(c) : '_';
  return out;
}

// RFC 5987 value for filename*=.
std::string PercentEncoded(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: where char is signed, a byte above 0x7F would give a negative index
  // into kHex. Here 0xC3 splits into 12 and 3 and is written as %C3.
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        std::strchr("!#$&+-.^_`|~", c) != nullptr) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Shared by all requests; atomic, so that answers built on several threads at once do not get the
// same number.
std::atomic<unsigned> download_counter{0};

}  // namespace

std::string_view ContentTypeForFile(std::string_view filename) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".xls", "application/x-msexcel"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".csv", "text/csv"},
      {".txt", "text/plain"},
      {".pdf", "application/pdf"},
      {".zip", "application/zip"},
      {".htm", "text/html"},
      {".html", "text/html"},
  };
  std::size_t dot = filename.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view ext = filename.substr(dot);
    for (const auto& [extension, type] : kTypes) {
      if (boost::algorithm::iequals(ext, extension, std::locale::classic())) return type;
    }
  }
  return "application/octet-stream";
}

bool IsAndroid(std::string_view user_agent) {
  return boost::algorithm::icontains(user_agent, std::string_view("android"), std::locale::classic());
}

HttpFileResponse FileResponse(const FileAnswer& file, std::string_view user_agent) {
  http::file_body::value_type body;
  boost::beast::error_code error;
  body.open(file.path.c_str(), boost::beast::file_mode::scan, error);
  if (file.remove_when_opened) {
    std::error_code ignored;
    std::filesystem::remove(file.path, ignored);
  }
  if (error) throw std::runtime_error("the file to send cannot be opened: " + error.message());
  std::string filename = file.filename.empty() ? FileBaseName(file.path) : file.filename;
  std::string content_type = file.content_type.empty() ? std::string(ContentTypeForFile(filename)) : file.content_type;
  bool attachment = file.attachment || IsAndroid(user_agent);
  HttpFileResponse response{std::piecewise_construct, std::make_tuple(std::move(body)),
                            std::make_tuple(http::status::ok, 11)};
  response.set(http::field::content_type, content_type);
  response.set(http::field::content_disposition, std::string(attachment ? "attachment" : "inline") + "; filename=\"" +
                                                     AsciiFileName(filename) + "\"; filename*=UTF-8''" +
                                                     PercentEncoded(filename));
  response.set(http::field::cache_control, "no-store");
  response.set(http::field::set_cookie,
               std::string(kDownloadCookie) + "=" + std::to_string(++download_counter) + "; Path=/; SameSite=Lax");
  return response;
}

}  // namespace web
