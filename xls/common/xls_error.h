#pragma once
// The one exception type of the spreadsheet engine. what() is exactly the
// engine's fixed English message (formatted with its argument), no prefix.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace xls {

class XlsError : public std::runtime_error {
 public:
  explicit XlsError(const std::string& message) : std::runtime_error(message) {}
};

// An internal invariant that did not hold; carries the assertion's own text.
class XlsAssertion : public XlsError {
 public:
  explicit XlsAssertion(const std::string& message) : XlsError(message) {}
};

// Throws XlsAssertion(message) when `condition` is false.
inline void XlsAssert(bool condition, const char* message) {
  if (!condition) throw XlsAssertion(message);
}

// The two refusals of damaged input, thrown from every layer that reads a file.
// "Error reading Excel records. File invalid".
[[noreturn]] void ThrowFileInvalid();
// "Record with ID 0x%x is invalid", the id in lower-case hexadecimal.
[[noreturn]] void ThrowInvalidRecord(uint16_t id);

}  // namespace xls
