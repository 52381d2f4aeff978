// xlstool dump FILE.xls: the compound file's directory, then every record of
// its "Workbook" stream (offset, id, name, body size).
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/xlstool/record_names.h"
#include "tools/xlstool/verbs.h"
#include "xls/common/little_endian.h"
#include "xls/common/utf.h"
#include "xls/ole2/compound_file.h"

namespace xlstool {
namespace {

using xls::ole2::Ole2Directory;

const char* TypeName(xls::ole2::STGTY type) {
  switch (type) {
    case xls::ole2::STGTY_INVALID: return "unused";
    case xls::ole2::STGTY_STORAGE: return "storage";
    case xls::ole2::STGTY_STREAM: return "stream";
    case xls::ole2::STGTY_LOCKBYTES: return "lockbytes";
    case xls::ole2::STGTY_PROPERTY: return "property";
    case xls::ole2::STGTY_ROOT: return "root";
  }
  // Reached when the value matches none of the enumerators above.
  return "?";
}

// Gives the reserved sector numbers their names, since they mark a state and are no position in
// the file; other values print in decimal.
std::string SectorText(uint32_t sect) {
  switch (sect) {
    case xls::ole2::kEndOfChain: return "ENDOFCHAIN";
    case xls::ole2::kFreeSect: return "FREESECT";
    case xls::ole2::kFatSect: return "FATSECT";
    case xls::ole2::kDifSect: return "DIFSECT";
    default: return std::to_string(sect);
  }
}

// The name with control characters shown as \xNN (stream names such as
// "\x05SummaryInformation" start with one).
std::string PrintableName(const std::u16string& name) {
  std::string out;
  for (char16_t c : name) {
    if (c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
      out += hex;
    } else {
      out += xls::Utf16ToUtf8(std::u16string(1, c));
    }
  }
  return out;
}

// Prints as it reads, so a damaged stream still shows the directory and the records before the
// damage. Returns 1 at the first record that cannot be followed; exceptions pass to the caller.
int RunDump(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  xls::ole2::Ole2File file(in);

  std::printf("Directory (sector size %u, mini stream cut-off %u):\n", file.Header().SectorSize(),
              file.Header().ulMiniSectorCutoff());
  std::printf("%4s  %-9s %12s %10s  %s\n", "#", "type", "start", "size", "name");
  const std::vector<Ole2Directory> entries = file.DirectoryEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Ole2Directory& e = entries[i];
    // Both conditions must hold: an unused entry that still has a name is listed. Skipped entries
    // keep their number, so the # column can have gaps.
    if (e.ObjType() == xls::ole2::STGTY_INVALID && e.NameSize() == 0) continue;
    std::printf("%4zu  %-9s %12s %10u  %s\n", i, TypeName(e.ObjType()), SectorText(e.SectStart()).c_str(), e.xulSize(),
                PrintableName(e.Name()).c_str());
  }

  file.SelectWorkbookStream();
  std::printf("\nWorkbook stream, %lld bytes:\n", static_cast<long long>(file.Length()));
  std::printf("%8s  %-6s %-22s %6s\n", "offset", "id", "record", "size");
  std::vector<uint8_t> body;
  while (!file.NextEof(3)) {
    // Taken before the header is read, so the printed offset is where the record's header starts.
    const int64_t offset = file.Position();
    uint8_t header[4];
    file.ReadMem(header, 4);
    // The header is two little-endian 16-bit numbers, id then body size: bytes 09 08 10 00 give id
    // 0x0809 and size 16.
    const uint16_t id = xls::GetU16(header);
    const uint16_t size = xls::GetU16(header + 2);
    // Measured after the header, so it counts only bytes available to the body.
    const int64_t left = file.Length() - file.Position();
    if (id == 0 && size == 0) {
      // Trailing zero padding: say so once instead of listing empty records.
      body.resize(static_cast<size_t>(left));
      if (left > 0) file.ReadMem(body.data(), static_cast<int32_t>(left));
      // Stays true when nothing follows, so a zero header at the very end counts as padding of 4
      // bytes.
      bool all_zero = true;
      for (uint8_t b : body) all_zero = all_zero && b == 0;
      if (all_zero) {
        // The 4 adds back the header already read: zeros from offset 4000 of a 4096-byte stream
        // leave 92 bytes and print as 96.
        std::printf("%8lld  zero padding, %lld bytes\n", static_cast<long long>(offset),
                    static_cast<long long>(left + 4));
        return 0;
      }
      // Nonzero data follows an empty record with id 0, so the listing stops instead of taking
      // that data for headers.
      std::printf("%8lld  0x0000 %-22s %6u\n", static_cast<long long>(offset), "", 0u);
      std::printf("%8lld  unreadable: data after empty record id 0\n", static_cast<long long>(offset + 4));
      return 1;
    }
    std::printf("%8lld  0x%04X %-22s %6u\n", static_cast<long long>(offset), id,
                std::string(RecordName(id)).c_str(), size);
    // Checked after the record's line is printed, so the broken record is visible, and before the
    // body is read. A size of 20 with 12 bytes left is reported as 8 past the end.
    if (size > left) {
      std::printf("%8lld  record body runs %lld bytes past the end of the stream\n",
                  static_cast<long long>(offset), static_cast<long long>(size - left));
      return 1;
    }
    // The body's bytes are not used; reading them moves the stream to the next header.
    body.resize(size);
    if (size > 0) file.ReadMem(body.data(), size);
  }
  // Bytes the loop left unread are reported, but the exit status stays 0.
  if (!file.Eof()) {
    std::printf("%8lld  %lld trailing bytes\n", static_cast<long long>(file.Position()),
                static_cast<long long>(file.Length() - file.Position()));
  }
  return 0;
}

VerbRun DefineDump(CLI::App& command) {
  // Shared with the returned function because the parser fills the string only after this function
  // has returned.
  auto path = std::make_shared<std::string>();
  AddFileArgument(command, "FILE.xls", *path, "The compound file to read");
  return [path] { return RunDump(*path); };
}

}  // namespace

XLSTOOL_VERB("dump", "FILE.xls", "list the compound file's directory and the records of its Workbook stream",
             DefineDump);

}  // namespace xlstool
