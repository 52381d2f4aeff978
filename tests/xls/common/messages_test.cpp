/*
 * Pins down small shared helpers: message formatting, bounds-checked little-endian reads, the
 * in-memory reader, conversion between UTF-8 and UTF-16, and the Variant value type. The tests
 * share no state, so each can run alone. Reads outside a buffer must end in XlsError, while
 * malformed text must never fail and yields replacement characters instead.
 */
#include "xls/common/messages.h"

#include <gtest/gtest.h>

#include "xls/common/byte_stream.h"
#include "xls/common/little_endian.h"

namespace xls {
namespace {

TEST(Messages, FormatFillsPlaceholdersInOrder) {
  EXPECT_EQ(messages::Format(messages::kEndOfStream, 12), "End of stream reached with 12 bytes left to read");
  EXPECT_EQ(messages::Format(messages::kInvalidOleStreamOperation, {""}), "Invalid OLE Stream operation on stream: \"\"");
}

TEST(LittleEndian, CheckedReadsRefuseBytesOutsideTheBuffer) {
  const uint8_t bytes[] = {0x34, 0x12, 0x78, 0x56};
  // The low byte comes first: 0x34, 0x12 reads as 0x1234.
  EXPECT_EQ(GetU16(std::span<const uint8_t>(bytes), 0), 0x1234);
  EXPECT_EQ(GetU32(std::span<const uint8_t>(bytes), 0), 0x56781234u);
  // Offset 3 lies inside the buffer but leaves one byte where two are needed, so the width of the
  // read must be part of the check.
  EXPECT_THROW(GetU16(std::span<const uint8_t>(bytes), 3), XlsError);
  EXPECT_THROW(GetU32(std::span<const uint8_t>(bytes), 1), XlsError);
}

TEST(MemoryStreams, ReaderReportsShortReadWithoutAdvancing) {
  const std::vector<uint8_t> bytes = {1, 2, 3};
  MemoryReader reader(bytes);
  uint8_t out[4];
  try {
    reader.ReadMem(out, 4);
    FAIL() << "expected an error";
  } catch (const XlsError& e) {
    // The number is the shortfall, 4 asked for minus 3 present, not the bytes that remain.
    EXPECT_STREQ(e.what(), "End of stream reached with 1 bytes left to read");
  }
  EXPECT_EQ(reader.Position(), 0);
  reader.ReadMem(out, 3);
  EXPECT_TRUE(reader.Eof());
}

}  // namespace
}  // namespace xls

#include "xls/common/utf.h"
#include "xls/common/variant.h"

namespace xls {
namespace {

TEST(Utf, RoundTripsChineseAndAstralCharacters) {
  const std::string text = "周报 abc \xF0\x9F\x98\x80";
  const std::u16string wide = Utf8ToUtf16(text);
  EXPECT_EQ(wide.size(), 9u);  // 2 + 1 + 3 + 1 + surrogate pair
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(Utf, MalformedInputBecomesReplacementCharacter) {
  // The literal is in two pieces because a hex escape takes in every hex digit after it, and "b"
  // is one.
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xE5\x91"), u"\uFFFD\uFFFD");  // truncated sequence
  // A high surrogate without its partner becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

// Three-byte sequences have their own fast path; its edges as a table.
TEST(Utf, ThreeByteSequencesAtTheirEdges) {
  const struct {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"\xE0\xA0\x80", u"\u0800"},                       // the smallest three-byte code point
      {"\xEF\xBF\xBF", u"\uFFFF"},                       // the largest
      {"\xED\x9F\xBF", u"\uD7FF"},                       // just below the surrogates
      {"\xEE\x80\x80", u"\uE000"},                       // just above them
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},           // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
      {"\xE5\x41\x42", u"\uFFFDAB"},                     // a broken continuation
      {"\xE5\x91\xA8\xE5\x91", u"\u5468\uFFFD\uFFFD"},  // cut off at the end
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
}

TEST(Variant, KeepsKindAndValue) {
  EXPECT_TRUE(Variant().IsEmpty());
  EXPECT_EQ(Variant::Number(2.5).AsNumber(), 2.5);
  EXPECT_EQ(Variant::DateTime(2.5).kind(), Variant::Kind::kDateTime);
  // Equality takes in the kind, not just the stored number.
  EXPECT_NE(Variant::Number(1), Variant::DateTime(1));
  EXPECT_EQ(ErrorText(Variant::Error(ErrorCode::kDiv0).AsError()), "#DIV/0!");
}

}  // namespace
}  // namespace xls
