#include "web/html_writer.h"

#include <array>
#include <charconv>
#include <cstdio>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace web {

namespace {

// The entity for a character that HTML text and attribute values cannot hold
// as it is; nullptr for every other character.
const char* Entity(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
  }
}

// Which bytes Entity() replaces, looked up once per byte of every text.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : std::string_view("&<>\"'")) special[c] = true;
  return special;
}();

// The first byte at or after `p` that Entity() replaces; `end` when none is.
// Sixteen bytes at a time where the processor can compare them at once:
// most of a page is text and markup of our own without a single one.
const char* FindSpecial(const char* p, const char* end) {
#ifdef __SSE2__
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>');
  const __m128i quot = _mm_set1_epi8('"'), apos = _mm_set1_epi8('\'');
  for (; end - p >= 16; p += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, amp), _mm_cmpeq_epi8(block, lt));
    hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmpeq_epi8(block, gt), _mm_cmpeq_epi8(block, quot)));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, apos));
    if (const int mask = _mm_movemask_epi8(hits)) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p != end; ++p) {
    if (kSpecial[static_cast<unsigned char>(*p)]) return p;
  }
  return end;
}

// Appends `text` escaped; the runs between special characters go in whole.
void AppendEscaped(std::string& out, std::string_view text) {
  const char* run = text.data();
  const char* end = text.data() + text.size();
  for (const char* p = FindSpecial(run, end); p != end; p = FindSpecial(run, end)) {
    out.append(run, p);
    out += Entity(*p);
    run = p + 1;
  }
  out.append(run, end);
}

}  // namespace

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  AppendEscaped(out, text);
  return out;
}

std::string JsonStringForScript(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  // U+2028 and U+2029 end a line in older JavaScript parsers.
  for (std::size_t pos = 0; (pos = out.find("\xE2\x80", pos)) != std::string::npos;) {
    if (pos + 2 < out.size() && (out[pos + 2] == '\xA8' || out[pos + 2] == '\xA9')) {
      out.replace(pos, 3, out[pos + 2] == '\xA8' ? "\\u2028" : "\\u2029");
    } else {
      pos += 2;
    }
  }
  out += '"';
  return out;
}

void HtmlWriter::WriteTag(std::string_view tag, Attributes attributes) {
  out_ += '<';
  out_ += tag;
  for (const auto& [name, value] : attributes) {
    if (name.empty()) continue;
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    if (value.trusted()) {
      out_ += value.text();
    } else {
      AppendEscaped(out_, value.text());
    }
    out_ += '"';
  }
  out_ += '>';
}

HtmlWriter& HtmlWriter::Open(std::string_view tag, Attributes attributes) {
  WriteTag(tag, attributes);
  return *this;
}

HtmlWriter& HtmlWriter::Void(std::string_view tag, Attributes attributes) {
  WriteTag(tag, attributes);
  return *this;
}

HtmlWriter& HtmlWriter::Close(std::string_view tag) {
  out_ += "</";
  out_ += tag;
  out_ += '>';
  return *this;
}

HtmlWriter& HtmlWriter::Element(std::string_view tag, Attributes attributes, std::string_view text) {
  Open(tag, attributes);
  Text(text);
  return Close(tag);
}

HtmlWriter& HtmlWriter::Text(std::string_view text) {
  AppendEscaped(out_, text);
  return *this;
}

HtmlWriter& HtmlWriter::Number(long long value) {
  // Row numbers and page ids are mostly one or two digits.
  if (value >= 0 && value < 100) {
    if (value >= 10) out_ += static_cast<char>('0' + value / 10);
    out_ += static_cast<char>('0' + value % 10);
    return *this;
  }
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out_.append(digits, end);
  return *this;
}

}  // namespace web
