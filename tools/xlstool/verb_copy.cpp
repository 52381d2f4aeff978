// xlstool copy IN.xls OUT.xls: lays the compound file out again with its
// "Workbook" stream copied through unchanged (zero-padded to 4096 bytes when
// shorter); every other stream and storage comes out with the same contents.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/xlstool/verbs.h"
#include "xls/ole2/compound_file.h"

namespace xlstool {
namespace {

std::ifstream OpenInput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return in;
}

struct CopyFiles {
  std::string in;
  std::string out;
};

int RunCopy(const CopyFiles& files) {
  const std::filesystem::path out_path = files.out;
  const std::filesystem::path tmp = out_path.string() + ".tmp";
  try {
    // One object reads the stream, a second one over the same file writes
    // the copy: once prepared for writing an object reads no more.
    std::ifstream source_in = OpenInput(files.in);
    xls::ole2::Ole2File source(source_in);
    source.SelectStream("Workbook");
    std::ifstream skeleton_in = OpenInput(files.in);
    xls::ole2::Ole2File target(skeleton_in);
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + out_path.string());
    target.PrepareForWrite(out, "Workbook", {});
    std::vector<uint8_t> buffer(1 << 16);
    while (!source.Eof()) {
      const int64_t n = std::min<int64_t>(static_cast<int64_t>(buffer.size()), source.Length() - source.Position());
      source.ReadMem(buffer.data(), static_cast<int32_t>(n));
      target.WriteRaw(buffer.data(), static_cast<size_t>(n));
    }
    target.Close();
    out.close();
    if (!out) throw std::runtime_error("cannot write " + out_path.string());
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    throw;
  }
  std::filesystem::rename(tmp, out_path);
  return 0;
}

VerbRun DefineCopy(CLI::App& command) {
  auto files = std::make_shared<CopyFiles>();
  AddFileArgument(command, "IN.xls", files->in, "The compound file to read");
  AddFileArgument(command, "OUT.xls", files->out, "The compound file to write");
  return [files] { return RunCopy(*files); };
}

}  // namespace

XLSTOOL_VERB("copy", "IN.xls OUT.xls",
             "lay IN out again as a new compound file with its Workbook stream copied through unchanged", DefineCopy);

}  // namespace xlstool
