/*
 * Hands out the embedded style sheet and script as views of their bytes, without copying, and
 * gives each a URL that follows its content.
 */
#include "web/static_assets.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace web {
namespace assets {
extern const unsigned char kStyleSheetFile[];
extern const std::size_t kStyleSheetFileSize;
extern const unsigned char kScriptFile[];
extern const std::size_t kScriptFileSize;
}  // namespace assets
namespace {

// The files web/assets/wr.css and wr.js, embedded at build time.
std::string_view Embedded(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

std::string VersionedUrl(std::string_view path, std::string_view content) {
  // FNV-1a, 32 bits: each byte is mixed in by XOR, then multiplied. Empty content would give
  // "?v=811c9dc5".
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : content) hash = (hash ^ c) * 16777619u;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", hash);
  return std::string(path) + "?v=" + buf;
}

}  // namespace

std::string_view StyleSheet() { return Embedded(assets::kStyleSheetFile, assets::kStyleSheetFileSize); }
std::string_view Script() { return Embedded(assets::kScriptFile, assets::kScriptFileSize); }

std::string_view StyleSheetUrl() {
  // Hashed on the first call only; the static string keeps the returned view valid for later use.
  static const std::string url = VersionedUrl(kStyleSheetPath, StyleSheet());
  return url;
}

std::string_view ScriptUrl() {
  static const std::string url = VersionedUrl(kScriptPath, Script());
  return url;
}

}  // namespace web
