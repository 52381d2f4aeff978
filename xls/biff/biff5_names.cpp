/*
 * Turns gathered BIFF5 NAME bodies into the BIFF8 records that carry the same defined names. Add
 * parses a body and converts its formula at once, but name numbers and sheet entries stay open,
 * since they depend on the whole workbook. Finish must therefore run after the last Add: it asks
 * Problems which names can stay, numbers those, then builds their bodies while one shared
 * ExternSheetTable collects the sheet spans they use. The table is written ahead of the names,
 * although it is complete only after them.
 */
#include "xls/biff/biff5_names.h"

#include <map>

#include "xls/biff/name_record.h"
#include "xls/biff/record_ids.h"
#include "xls/common/little_endian.h"
#include "xls/common/utf.h"
#include "xls/common/xls_error.h"

namespace xls::biff {
namespace {

// Fields of a BIFF5 NAME body; BIFF8 has the same ones up to the name.
constexpr size_t kOptionsOffset = 0;
constexpr size_t kKeyOffset = 2;
constexpr size_t kNameLengthOffset = 3;
constexpr size_t kFormulaSizeOffset = 4;
constexpr size_t kSheetOffset = 8;
// Four one-byte lengths, at 10 to 13, so the name starts right after them at 14.
constexpr size_t kTextLengthsOffset = 10;
constexpr size_t kNameOffset = 14;

constexpr uint16_t kBuiltInOption = 0x0020;
constexpr uint8_t kCompressedChars = 0x00;
constexpr uint8_t kWideChars = 0x01;
// Largest NAME body accepted by Problem; Finish writes each name as a single record, without
// CONTINUE.
constexpr size_t kMaxBody = 8224;
// EXTERNSHEET references a record holds, the rest going into CONTINUE records.
constexpr size_t kRefsPerRecord = 1370;
constexpr size_t kRefSize = 6;

std::span<const uint8_t> Field(std::span<const uint8_t> body, size_t& pos, size_t size) {
  // The subtraction is unsigned and needs pos within the body. Add checks the 14-byte header
  // first, and pos moves only after a field is known to fit.
  if (body.size() - pos < size) ThrowFileInvalid();
  const std::span<const uint8_t> field = body.subspan(pos, size);
  pos += size;
  return field;
}

// Writes the option byte and UTF-16LE characters but no length: in a NAME body the lengths sit in
// the fixed header.
void AppendWide(std::vector<uint8_t>& out, const std::u16string& text) {
  out.push_back(kWideChars);
  for (char16_t c : text) AppendU16(out, static_cast<uint16_t>(c));
}

// The local SUPBOOK of a workbook of `sheet_count` sheets.
Biff5Names::Record LocalSupBook(uint16_t sheet_count) {
  std::vector<uint8_t> body;
  AppendU16(body, sheet_count);
  AppendU16(body, 0x0401);
  return {kIdSupBook, std::move(body)};
}

// The EXTERNSHEET table: every reference through the local SUPBOOK (0).
std::vector<Biff5Names::Record> ExternSheet(const std::vector<Biff5SheetSpan>& refs) {
  std::vector<Biff5Names::Record> records;
  std::vector<uint8_t> body;
  // The count covers the whole table and stands only in the first record, not in the CONTINUE
  // ones.
  AppendU16(body, static_cast<uint16_t>(refs.size()));
  for (size_t i = 0; i < refs.size(); ++i) {
    // A full record is flushed just before the next reference, so no empty CONTINUE follows an
    // exact multiple. With 1371 references the first record holds 2 + 1370 * 6 = 8222 bytes and
    // one CONTINUE holds the last 6.
    if (i > 0 && i % kRefsPerRecord == 0) {
      records.push_back({records.empty() ? kIdExternSheet : kIdContinue, std::move(body)});
      body.clear();
    }
    AppendU16(body, 0);
    AppendU16(body, refs[i].first);
    AppendU16(body, refs[i].last);
  }
  records.push_back({records.empty() ? kIdExternSheet : kIdContinue, std::move(body)});
  return records;
}

}  // namespace

void Biff5Names::Add(std::span<const uint8_t> body, const CodePageText& text) {
  if (body.size() < kNameOffset) ThrowFileInvalid();
  Name name;
  name.options = GetU16(body.data() + kOptionsOffset);
  name.key = body[kKeyOffset];
  name.sheet = GetU16(body.data() + kSheetOffset);
  size_t pos = kNameOffset;
  const std::span<const uint8_t> chars = Field(body, pos, body[kNameLengthOffset]);
  if ((name.options & kBuiltInOption) != 0) {
    name.builtin_code.assign(chars.begin(), chars.end());  // a code, not text
  } else {
    name.text = text.Decode(chars);
  }
  // The variable fields have no offsets of their own: name, formula and the four texts must be
  // taken in this order, each Field call leaving pos at the next.
  name.formula = ConvertBiff5NameFormula(Field(body, pos, GetU16(body.data() + kFormulaSizeOffset)), text);
  for (size_t i = 0; i < name.texts.size(); ++i) {
    name.texts[i] = text.Decode(Field(body, pos, body[kTextLengthsOffset + i]));
  }
  names_.push_back(std::move(name));
}

std::string Biff5Names::Label(const Name& name) {
  if (name.builtin_code.size() == 1) return "built-in name " + NameRecord::BuiltInName(name.builtin_code[0]);
  return "name \"" + Utf16ToUtf8(name.text) + "\"";
}

// Why `name` cannot be carried over by itself; empty when it can.
std::string Biff5Names::Problem(const Name& name, uint16_t sheet_count, size_t name_count) {
  // A built-in name needs exactly one code byte, any other name at least one character. A built-in
  // name of length 0 leaves both fields empty and is refused here too.
  if (name.builtin_code.empty() ? name.text.empty() : name.builtin_code.size() != 1) return "it has no valid name";
  if (!name.formula.problem.empty()) return name.formula.problem;
  // The name's own sheet is 1-based, while the spans below are 0-based. With 3 sheets, sheet 3
  // passes here and a span ending at 2 passes there, but one ending at 3 does not.
  if (name.sheet > sheet_count) return "it belongs to a sheet that is gone";
  for (const auto& [offset, sheets] : name.formula.sheet_fields) {
    if (sheets.last >= sheet_count) return "its formula refers to a sheet that is gone";
  }
  for (const auto& [offset, number] : name.formula.name_fields) {
    if (number == 0 || number > name_count) return "its formula refers to a name that is missing";
  }
  // The open fields are later overwritten in place, so the size measured here is the final one.
  if (Body(name).size() > kMaxBody) return "its formula is too long";
  return "";
}

size_t Biff5Names::TokensOffset(const Name& name) {
  // Header, option byte, then the name at two bytes a character, or one for a built-in code.
  // "Total" gives 14 + 1 + 10 = 25. This must follow the layout Body writes.
  return kNameOffset + 1 + (name.builtin_code.empty() ? 2 * name.text.size() : name.builtin_code.size());
}

// The BIFF8 NAME body, with the fields that the whole workbook decides
// (name numbers, EXTERNSHEET entries) still as converted.
std::vector<uint8_t> Biff5Names::Body(const Name& name) {
  std::vector<uint8_t> body;
  AppendU16(body, name.options);
  body.push_back(name.key);
  const bool builtin = !name.builtin_code.empty();
  body.push_back(static_cast<uint8_t>(builtin ? name.builtin_code.size() : name.text.size()));
  AppendU16(body, static_cast<uint16_t>(name.formula.tokens.size()));
  AppendU16(body, 0);
  AppendU16(body, name.sheet);
  // Lengths count characters, not bytes.
  for (const std::u16string& text : name.texts) body.push_back(static_cast<uint8_t>(text.size()));
  if (builtin) {
    body.push_back(kCompressedChars);
    body.insert(body.end(), name.builtin_code.begin(), name.builtin_code.end());
  } else {
    AppendWide(body, name.text);
  }
  body.insert(body.end(), name.formula.tokens.begin(), name.formula.tokens.end());
  for (const std::u16string& text : name.texts) {
    // An empty text is shown by its zero length alone and gets no option byte.
    if (!text.empty()) AppendWide(body, text);
  }
  return body;
}

std::vector<std::string> Biff5Names::Problems(uint16_t sheet_count) const {
  std::vector<std::string> problems;
  std::vector<std::vector<size_t>> users(names_.size());  // the names whose formulas use each name
  std::vector<size_t> dropped;
  for (size_t i = 0; i < names_.size(); ++i) {
    problems.push_back(Problem(names_[i], sheet_count, names_.size()));
    if (!problems[i].empty()) {
      dropped.push_back(i);
      continue;
    }
    // Problem has already checked that number lies between 1 and the count of names, so the index
    // is valid.
    for (const auto& [offset, number] : names_[i].formula.name_fields) users[number - 1].push_back(i);
  }
  // A name that uses one left out goes too, and so on: each name is dropped once.
  while (!dropped.empty()) {
    const size_t used = dropped.back();
    dropped.pop_back();
    for (size_t user : users[used]) {
      // The first reason is kept, and a name enters the list once, so names that refer to each
      // other in a circle still end the loop. If A uses B, B uses C and C is bad, C drops B and B
      // then drops A.
      if (!problems[user].empty()) continue;
      problems[user] = "its formula refers to the " + Label(names_[used]) + ", which is left out";
      dropped.push_back(user);
    }
  }
  return problems;
}

uint16_t Biff5Names::ExternSheetTable::Entry(const Biff5SheetSpan& sheets) {
  // The number offered is the 0-based place the span would take in refs; a span seen before keeps
  // its earlier number.
  const auto [entry, added] = numbers.try_emplace({sheets.first, sheets.last}, static_cast<uint16_t>(refs.size()));
  if (added) refs.push_back(sheets);
  return entry->second;
}

std::vector<uint8_t> Biff5Names::CarriedBody(const Name& name, const std::vector<uint16_t>& numbers,
                                             ExternSheetTable& table) {
  std::vector<uint8_t> body = Body(name);
  uint8_t* tokens = body.data() + TokensOffset(name);
  // Offsets count from the start of the tokens, not of the body. The number found is never 0,
  // because a name that uses a dropped one was dropped as well.
  for (const auto& [offset, number] : name.formula.name_fields) PutU16(tokens + offset, numbers[number - 1]);
  for (const auto& [offset, sheets] : name.formula.sheet_fields) PutU16(tokens + offset, table.Entry(sheets));
  return body;
}

std::vector<Biff5Names::Record> Biff5Names::Finish(uint16_t sheet_count, std::set<std::string>& left_out) const {
  const std::vector<std::string> problems = Problems(sheet_count);
  // All numbers are settled before any body is built, as a formula may refer to a later name. If
  // the second of three names is dropped, this holds 1, 0, 2.
  std::vector<uint16_t> numbers(names_.size(), 0);  // the BIFF8 number of each name carried over
  uint16_t next_number = 1;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (problems[i].empty()) {
      numbers[i] = next_number++;
    } else {
      left_out.insert(Label(names_[i]) + " (" + problems[i] + ")");
    }
  }
  std::vector<Record> name_records;
  ExternSheetTable table;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (problems[i].empty()) name_records.push_back({kIdName, CarriedBody(names_[i], numbers, table)});
  }
  std::vector<Record> records;
  // Without a 3-D reference among the names kept, neither SUPBOOK nor EXTERNSHEET is written.
  if (!table.refs.empty()) {
    records.push_back(LocalSupBook(sheet_count));
    for (Record& record : ExternSheet(table.refs)) records.push_back(std::move(record));
  }
  for (Record& record : name_records) records.push_back(std::move(record));
  return records;
}

}  // namespace xls::biff
