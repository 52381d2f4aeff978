#pragma once
// The defined names of an Excel 5.0/95 workbook, gathered from its NAME
// records and written as BIFF8 records when its globals end: a local
// SUPBOOK and the EXTERNSHEET table that their 3-D references need, then
// the NAME records, numbered anew.
//
// BIFF5 NAME body: u16 options, u8 shortcut key, u8 name length, u16
// formula size, u16 EXTERNSHEET number (of a sheet's name; BIFF8 has no
// use for it), u16 sheet (1-based, 0 for the workbook), four u8 lengths of
// the menu, description, help and status texts, then the name, the
// formula and those texts, all texts 8-bit through the CODEPAGE.
//
// A name whose formula cannot be carried over (see biff5_name_formula.h),
// that belongs to a sheet the workbook lacks, or that refers to a name left
// out, is left out itself, with a line saying why.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "xls/biff/biff5_name_formula.h"
#include "xls/biff/code_page_text.h"

namespace xls::biff {

class Biff5Names {
 public:
  struct Record {
    uint16_t id;
    std::vector<uint8_t> body;
  };

  // Reads one BIFF5 NAME body; one shorter than its fields say fails with
  // "Error reading Excel records. File invalid".
  void Add(std::span<const uint8_t> body, const CodePageText& text);

  // The BIFF8 records for a workbook of `sheet_count` sheets (none without
  // names); each name left out adds a line to `left_out`.
  std::vector<Record> Finish(uint16_t sheet_count, std::set<std::string>& left_out) const;

 private:
  struct Name {
    uint16_t options = 0;
    uint8_t key = 0;
    uint16_t sheet = 0;
    std::vector<uint8_t> builtin_code;  // the one byte of a built-in name
    std::u16string text;                // the name of any other
    std::array<std::u16string, 4> texts;
    Biff8NameFormula formula;
  };

  // The EXTERNSHEET entries of the names carried over, in the order first used.
  struct ExternSheetTable {
    std::vector<Biff5SheetSpan> refs;
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> numbers;
    uint16_t Entry(const Biff5SheetSpan& sheets);
  };

  // Why each name is left out; empty for one carried over.
  std::vector<std::string> Problems(uint16_t sheet_count) const;
  static std::string Problem(const Name& name, uint16_t sheet_count, size_t name_count);
  static std::string Label(const Name& name);
  static size_t TokensOffset(const Name& name);
  static std::vector<uint8_t> Body(const Name& name);
  // The body with its tName numbers (`numbers`: BIFF8 number of each BIFF5
  // name) and EXTERNSHEET entries filled in.
  static std::vector<uint8_t> CarriedBody(const Name& name, const std::vector<uint16_t>& numbers,
                                          ExternSheetTable& table);

  std::vector<Name> names_;
};

}  // namespace xls::biff
