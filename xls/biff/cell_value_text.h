#pragma once
// How the cell records show a value inside an error message: numbers as the
// shortest decimal that reads back the same, texts as they are.

#include <string>

#include "xls/common/variant.h"

namespace xls::biff {

std::string NumberText(double value);
std::string VariantText(const Variant& value);

}  // namespace xls::biff
