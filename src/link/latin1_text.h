// Device text is Latin-1 bytes; the operator's side (JSON, terminals, the
// frame log) speaks UTF-8.
#pragma once

#include <string>

namespace devlink {

// Bytes 0x80 to 0xFF as U+0080 to U+00FF.
std::string Latin1ToUtf8(const std::string& bytes);
// Code points up to U+00FF as one byte each, others as "?".
std::string Utf8ToLatin1(const std::string& text);

}  // namespace devlink
