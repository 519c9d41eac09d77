// Reading text that comes from outside the program (scripts, replays, the command line) and
// quoting it back in messages: files are read up to a bound, and what a message repeats of
// them is escaped and cut, so a stray byte or a huge line never garbles or floods the
// terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pobbly {

// How long a piece of outside text may be in a message before it is cut.
inline constexpr size_t kQuotedMax = 60;

// The text as a message shows it: printable ASCII and well-formed UTF-8 as they are, every
// other byte as \xNN (tab, newline and carriage return as \t \n \r), cut once it is `max`
// bytes long, with "..." after it.
std::string printable(std::string_view text, size_t max = kQuotedMax);

enum class ReadResult { Ok, Unreadable, TooLarge };

// Reads a whole regular file of at most maxBytes into text. Unreadable: missing, a folder,
// or a read error; TooLarge: longer than maxBytes. error says which, starting with the path.
ReadResult readBoundedFile(const std::string& path, size_t maxBytes, std::string& text, std::string& error);

// "1 MiB", "64 MiB", or the bytes when they are no whole number of MiB.
std::string byteSize(size_t bytes);

}  // namespace pobbly
