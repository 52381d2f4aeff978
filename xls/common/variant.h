#pragma once
// The value of a cell as the engine hands it in and out: empty, a number, a
// date-time (OLE day serial: days since 30 December 1899, time as fraction),
// text (UTF-8), a Boolean, or an error code (the BIFF8 error byte).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace xls {

// BIFF8 error codes as stored in BOOLERR and formula results.
enum class ErrorCode : uint8_t {
  kNull = 0x00,   // #NULL!
  kDiv0 = 0x07,   // #DIV/0!
  kValue = 0x0F,  // #VALUE!
  kRef = 0x17,    // #REF!
  kName = 0x1D,   // #NAME?
  kNum = 0x24,    // #NUM!
  kNA = 0x2A,     // #N/A
};

// The text a spreadsheet shows for an error code ("#N/A", ...); "#N/A" for unknown codes.
std::string_view ErrorText(ErrorCode code);

class Variant {
 public:
  enum class Kind { kEmpty, kNumber, kDateTime, kText, kBoolean, kError };

  Variant() = default;
  static Variant Number(double value) { return Variant(Kind::kNumber, value); }
  static Variant DateTime(double serial) { return Variant(Kind::kDateTime, serial); }
  static Variant Text(std::string utf8) {
    Variant v;
    v.kind_ = Kind::kText;
    v.data_ = std::move(utf8);
    return v;
  }
  static Variant Boolean(bool value) {
    Variant v;
    v.kind_ = Kind::kBoolean;
    v.data_ = value;
    return v;
  }
  static Variant Error(ErrorCode code) {
    Variant v;
    v.kind_ = Kind::kError;
    v.data_ = code;
    return v;
  }

  Kind kind() const { return kind_; }
  bool IsEmpty() const { return kind_ == Kind::kEmpty; }
  // Number or date-time serial.
  double AsNumber() const { return std::get<double>(data_); }
  const std::string& AsText() const { return std::get<std::string>(data_); }
  bool AsBoolean() const { return std::get<bool>(data_); }
  ErrorCode AsError() const { return std::get<ErrorCode>(data_); }

  friend bool operator==(const Variant& a, const Variant& b) { return a.kind_ == b.kind_ && a.data_ == b.data_; }

 private:
  Variant(Kind kind, double number) : kind_(kind), data_(number) {}
  Kind kind_ = Kind::kEmpty;
  std::variant<std::monostate, double, std::string, bool, ErrorCode> data_;
};

}  // namespace xls
