#pragma once
// Recognising a device, line or item by the words its name contains.

#include <initializer_list>
#include <string>
#include <string_view>

// Latin letters upper-cased; every other byte (Chinese included) left as it is.
std::string UpperLatin(std::string_view text);
std::string LowerLatin(std::string_view text);

// The name, trimmed of blanks and control characters at both ends and upper-cased, contains one
// of the words upper-cased the same way.
bool NameContainsAnyWord(std::string_view name, std::initializer_list<std::string_view> words);
