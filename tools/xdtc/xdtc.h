// xdtc: compiler of readable device-description sources (.xdts) into the
// binary device-description files (.XDT) that the driver reads.
//
// The language is described in tools/xdtc/README.md.  This header is the
// whole interface of the library: the command-line tool and the tests'
// fixture builder both go through Compile / CompileFile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xdtc {

struct Options {
  // Folders searched, in order, for `include` files that are not found
  // beside the file that includes them.
  std::vector<std::string> include_dirs;
  // Files included before the first line of the source, as if the source
  // began with `include "NAME"` lines (e.g. "layouts.xdts").  They do not
  // shift the source's line numbers in messages.
  std::vector<std::string> prelude_includes;
  // Name of an in-memory source in messages; also the base for its relative
  // includes when it names a real file.
  std::string source_name = "<source>";
};

// Compiles source text.  On success fills *out with the file's bytes and
// returns true.  On failure returns false, leaves *out empty and sets *error
// to one line "file:line: message".
bool Compile(std::string_view source, const Options& options,
             std::vector<uint8_t>* out, std::string* error);

// Reads and compiles the file at `path` (its name is used in messages).
// `dependencies`, when not null, receives every file read (the source first).
bool CompileFile(const std::string& path, const Options& options,
                 std::vector<uint8_t>* out, std::string* error,
                 std::vector<std::string>* dependencies = nullptr);

// Section kinds written into the reserved section-header field at +36 as a
// hint for dump tools (the driver never reads it).
enum SectionKindHint : uint32_t {
  kKindItemList = 1,
  kKindRecordList = 2,
  kKindRange = 3,
  kKindKeyValueTable = 4,
  kKindEditRule = 5,
};

// Fixed sizes of the container.
inline constexpr uint32_t kFileHeaderSize = 8;
inline constexpr uint32_t kSectionHeaderSize = 52;
inline constexpr uint32_t kDescriptorSize = 12;
inline constexpr uint32_t kItemSize = 16;
inline constexpr uint32_t kRangeSize = 48;
// An edit-field rule: the 48 bytes of a range record, four character rules
// {kind, length, bytes}, a 20-byte check block and a 20-byte length block.
inline constexpr uint32_t kEditRuleBlockSize = 20;
inline constexpr int32_t kNoBound = INT32_MIN;  // a missing minimum or maximum value
inline constexpr uint32_t kTableHeaderSize = 12;
inline constexpr uint32_t kMaxSectionName = 31;
inline constexpr uint32_t kMaxStringLength = 290;  // ANSI bytes or UTF-16 units

// The command-template container (files of `templates` sections).
inline constexpr uint32_t kTemplateSectionHeaderSize = 40;
inline constexpr uint32_t kTemplateDescriptorSize = 8;
inline constexpr uint32_t kTemplateEntrySize = 40;
inline constexpr uint32_t kTemplateValueSize = 44;
inline constexpr uint32_t kMaxTemplateLine = 511;  // bytes of a template line

}  // namespace xdtc
