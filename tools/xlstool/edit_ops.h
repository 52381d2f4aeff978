#pragma once
// The operations of `xlstool edit`, one table row each. An op is written
// NAME, NAME=ARG or NAME:ARG; the row names the op, the separator it takes
// (none for an op without an argument) and the function that applies the
// argument to the document through the facade.
//
// Adding an op: write its function (in edit_ops.cpp or a unit of its own,
// declared here) and add one row to the table in edit_ops.cpp.

#include <string>
#include <string_view>
#include <vector>

namespace xls::facade {
class XlsDocument;
}

namespace xlstool {

struct EditOp {
  const char* name;
  // '=' or ':' before the argument; '\0' for an op without one.
  char separator;
  // The argument as shown in the usage, e.g. "A1=TEXT".
  const char* argument;
  const char* summary;
  void (*apply)(xls::facade::XlsDocument& document, const std::string& argument);
};

// Every op, in the order the usage lists them.
const std::vector<EditOp>& EditOps();

// Applies one op as written on the command line. An unknown op or a
// malformed argument fails with an EditOpError naming the op; errors of the
// engine pass through.
void ApplyEditOp(xls::facade::XlsDocument& document, const std::string& op);

// One line per op for the usage text.
std::string EditOpsUsage();

}  // namespace xlstool
