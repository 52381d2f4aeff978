/*
 * Turns typed UTF-8 names into a display spelling and a comparison key with ICU. Text is decoded
 * to UTF-16, passed through the normalisers and trimmed, then encoded again. One path also refuses
 * names by character type and by script mixture; the other refuses nothing and yields a key for
 * whatever it is given. Both share normalisers and a script checker that are set up on first use,
 * and missing ICU data surfaces as std::runtime_error.
 */
#include "app/user_name.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <memory>
#include <stdexcept>

namespace app {
namespace {

// ICU owns the returned singleton, so callers hold a reference and must not delete it.
const icu::Normalizer2& Instance(const icu::Normalizer2* (*get)(UErrorCode&)) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = get(status);
  if (U_FAILURE(status) || normalizer == nullptr) throw std::runtime_error("the Unicode normalisation data is missing");
  return *normalizer;
}

const icu::Normalizer2& Nfkc() {
  static const icu::Normalizer2& nfkc = Instance(&icu::Normalizer2::getNFKCInstance);
  return nfkc;
}

const icu::Normalizer2& NfkcCasefold() {
  static const icu::Normalizer2& folding = Instance(&icu::Normalizer2::getNFKCCasefoldInstance);
  return folding;
}

struct SpoofCloser {
  void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// Checks the scripts a name mixes: Latin with Han, kana or Hangul, as names
// of this region mix them, passes; Latin with Cyrillic or Greek does not.
// Configured once, then only read: safe to share between threads.
const USpoofChecker& ScriptChecker() {
  // If the lambda throws, the static stays uninitialised and the next call tries again; the
  // unique_ptr closes a checker already opened.
  static const std::unique_ptr<USpoofChecker, SpoofCloser> checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<USpoofChecker, SpoofCloser> made(uspoof_open(&status));
    uspoof_setChecks(made.get(), USPOOF_RESTRICTION_LEVEL, &status);
    uspoof_setRestrictionLevel(made.get(), USPOOF_HIGHLY_RESTRICTIVE);
    if (U_FAILURE(status)) throw std::runtime_error("the Unicode script check cannot be set up");
    return made;
  }();
  return *checker;
}

// Steps by code point, so a surrogate pair is not split; text that is all white space ends with
// start equal to end and gives an empty string.
icu::UnicodeString Trimmed(const icu::UnicodeString& text) {
  int32_t start = 0;
  int32_t end = text.length();
  while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start && u_isUWhiteSpace(text.char32At(text.moveIndex32(end, -1)))) end = text.moveIndex32(end, -1);
  return icu::UnicodeString(text, start, end - start);
}

icu::UnicodeString Normalized(const icu::Normalizer2& normalizer, const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString result = normalizer.normalize(text, status);
  if (U_FAILURE(status)) throw std::runtime_error("a name could not be normalised");
  return result;
}

bool IsRefusedCharacter(UChar32 c) {
  const int8_t type = u_charType(c);
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_PRIVATE_USE_CHAR || type == U_SURROGATE;
}

bool HasRefusedCharacter(const icu::UnicodeString& text) {
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    if (IsRefusedCharacter(text.char32At(i))) return true;
  }
  return false;
}

bool MixesScripts(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t result = uspoof_check2UnicodeString(&ScriptChecker(), text, nullptr, &status);
  // An ICU failure counts as mixed, so a name that could not be checked is refused.
  return U_FAILURE(status) || result != 0;
}

std::string Utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::UnicodeString FromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

std::optional<UserName> NormalizeUserName(std::string_view typed) {
  const icu::UnicodeString original = FromUtf8(typed);
  // Refused before normalising: NFKC would turn some of them into plain
  // characters, and the user should learn the name is not what it looks.
  if (HasRefusedCharacter(original)) return std::nullopt;
  // Trimming follows NFKC because normalising can create spaces: U+00B4 becomes a space and a
  // combining accent.
  const icu::UnicodeString name = Trimmed(Normalized(Nfkc(), original));
  // A blank name skips the script check and is returned with an empty name and key, not as
  // nullopt.
  if (HasRefusedCharacter(name) || (!name.isEmpty() && MixesScripts(name))) return std::nullopt;
  return UserName{Utf8(name), Utf8(Normalized(NfkcCasefold(), name))};
}

std::string UserNameKey(std::string_view name) {
  // The outer trim is needed because folding drops ignorable characters: in U+200B, space, "Anna"
  // the first trim stops at U+200B, folding leaves " anna", and the second trim gives "anna".
  return Utf8(Trimmed(Normalized(NfkcCasefold(), Trimmed(Normalized(Nfkc(), FromUtf8(name))))));
}

}  // namespace app
