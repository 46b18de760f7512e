/*
 * Searches device, line and item names for words, ignoring the case of Latin letters only, after
 * trimming blanks and control bytes from both ends.
 */
#include "audio/name_words.h"

namespace {

bool IsBlankOrControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes 0x00 to 0x20 and 0x7F are trimmed; bytes from 0x80 up, as in UTF-8 Chinese, are never
  // trimmed.
  return byte <= ' ' || byte == 0x7F;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string UpperLatin(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string LowerLatin(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

bool NameContainsAnyWord(std::string_view name, std::initializer_list<std::string_view> words) {
  const std::string upper = UpperLatin(Trimmed(name));
  for (std::string_view word : words) {
    // Each word is upper-cased again on every call, and the first word found ends the search.
    if (upper.find(UpperLatin(word)) != std::string::npos) return true;
  }
  return false;
}
