// What a user hands the host program: files named on the command line, read
// only when they are regular files and never beyond their limit, and texts
// echoed back in messages, cut short and with control characters escaped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reads the regular file at path into *bytes: at most limit bytes are taken
// (limit + 1 are read, so that a larger file is noticed without reading it
// all). A pipe is opened without waiting for a writer. False with one line in
// error naming what ("the script", "the status reply" ...) and the path:
// cannot read, is a directory, is not a regular file, is larger than LIMIT
// bytes.
bool ReadUserFile(const std::string &path, const std::string &what, size_t limit, std::string *bytes,
                  std::string &error);

// The same check without reading: the path names a regular file this user
// can open for reading. For files that a library reads itself.
bool CheckUserFile(const std::string &path, const std::string &what, std::string &error);

// The most characters of an outside text a message echoes, and of a whole
// message line.
constexpr size_t kEchoMax = 64;
constexpr size_t kLineMax = 1024;

// An outside text as a message shows it: control characters (and DEL) as
// \n, \r, \t, \e or \xHH, bytes that are not UTF-8 as \xHH, and after
// kEchoMax characters "..." in place of the rest.
std::string Echo(std::string_view text, size_t maxChars = kEchoMax);
// The same for a text inside double quotes: a backslash and a quote escaped
// as well (\\, \"), so that no character of the text reads as an escape.
std::string EchoInQuotes(std::string_view text, size_t maxChars = kEchoMax);
