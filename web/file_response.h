#pragma once
// A file sent as the answer to a request (SendFile).
#include <string_view>

#include "web/http_message.h"
#include "web/web_application.h"

namespace web {

// The file, opened, with its type and name: its bytes are read as the client
// takes them. Android browsers get it as an attachment, since they cannot
// show it inline. A file to be removed once opened is removed here. Throws
// std::runtime_error when the file cannot be opened.
HttpFileResponse FileResponse(const FileAnswer& file, std::string_view user_agent);

// The content type a file answer gets for a file name (by its extension).
std::string_view ContentTypeForFile(std::string_view filename);

// True for the User-Agent of an Android browser.
bool IsAndroid(std::string_view user_agent);

}  // namespace web
