// xlstool template OUT.xls: the embedded empty-workbook template, as it is.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/xlstool/verbs.h"
#include "xls/ole2/empty_workbook.h"

namespace xlstool {
namespace {

int RunTemplate(const std::string& path) {
  const std::filesystem::path out = path;
  // Written beside the target and renamed, so a failed write leaves nothing behind.
  const std::filesystem::path tmp = out.string() + ".tmp";
  const auto bytes = xls::ole2::EmptyWorkbookBytes();
  {
    std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
      std::error_code ignored;
      std::filesystem::remove(tmp, ignored);
      throw std::runtime_error("cannot write " + out.string());
    }
  }
  std::filesystem::rename(tmp, out);
  return 0;
}

VerbRun DefineTemplate(CLI::App& command) {
  auto path = std::make_shared<std::string>();
  AddFileArgument(command, "OUT.xls", *path, "The file to write");
  return [path] { return RunTemplate(*path); };
}

}  // namespace

XLSTOOL_VERB("template", "OUT.xls", "write the embedded empty-workbook template unchanged", DefineTemplate);

}  // namespace xlstool
