// Free text helpers: splitting, replacing, UTF-8 and wide conversion, digit tests and
// folder chains. They keep no state and may be called from any thread at once.
#pragma once

#include <string>
#include <vector>

namespace QNL {

// Appends the pieces of text between separators to out (not cleared first). An empty text
// adds nothing; consecutive separators add empty pieces; a trailing separator adds no
// empty last piece.
void split(const std::string& text, char separator, std::vector<std::string>& out);
void splitW(const std::wstring& text, wchar_t separator, std::vector<std::wstring>& out);

// Cuts text at the first occurrence of separator: head gets what stands before it, tail what
// stands from one character after it. False, with head and tail unchanged, when it is absent.
bool splitInTwo(const std::string& text, const std::string& separator, std::string& head, std::string& tail);

// Replaces the first occurrence of from with to; false and no change when from is absent.
bool replaceFirst(std::string& text, const std::string& from, const std::string& to);
bool replaceFirstW(std::wstring& text, const std::wstring& from, const std::wstring& to);

// UTF-8 to wide text, one wide character per code point. Malformed UTF-8 gives "*error*".
std::wstring utf8ToWide(const std::string& text);
// The same for a zero-terminated string; malformed UTF-8 throws std::range_error.
std::wstring utf8ToWide(const char* text);
// The same for size bytes that may hold zero bytes; malformed UTF-8 throws std::range_error.
std::wstring utf8ToWide(const char* text, size_t size);

// Wide text to UTF-8. A character that is no Unicode scalar value throws std::range_error.
std::string wideToUtf8(const std::wstring& text);
std::string wideToUtf8(const wchar_t* text);
// Wide text as UTF-16: code points above 0xFFFF become surrogate pairs.
std::u16string wideToUtf16(const std::wstring& text);

// The value of a hexadecimal digit of either case; -1 for any other character.
int hexDigitValue(char c);

// True when text is not empty and holds only the digits 0 to 9.
bool isNumber(const std::string& text);

// Creates every folder along a path with forward slashes ("save/games/"); existing folders
// and failures are ignored.
void createDirectories(const std::string& path);

} // namespace QNL
