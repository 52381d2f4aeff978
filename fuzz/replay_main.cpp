// Replays kept inputs through a fuzz target's entry function without
// libFuzzer, so that every input that once crashed a target stays a test.
//
// Usage: <target>_replay PATH...; a folder stands for the regular files in it
// (in name order), a missing folder for none. Exits 0 when every input ran;
// a crash or an escaping exception ends the process as it did in the fuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// libFuzzer's own default bound on an input.
constexpr std::uintmax_t kMaxInputBytes = 1 << 20;

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> inputs;
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.') inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
  } else if (std::filesystem::exists(path, error)) {
    inputs.push_back(path);
  }
  return inputs;
}

bool Replay(const std::filesystem::path& input) {
  if (std::filesystem::file_size(input) > kMaxInputBytes) {
    std::fprintf(stderr, "%s: larger than %ju bytes\n", input.c_str(), kMaxInputBytes);
    return false;
  }
  std::ifstream file(input, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
    return false;
  }
  std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    for (const std::filesystem::path& input : InputsOf(argv[i])) {
      if (!Replay(input)) return 1;
      ++count;
    }
  }
  std::printf("%zu input(s) replayed\n", count);
  return 0;
}
