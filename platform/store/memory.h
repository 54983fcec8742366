// The database library's memory: small blocks are kept on free lists by size
// and given out again, large ones come from the C library. Internal to the
// stand-in library.
#pragma once

#include <sqlite3.h>

#include <cstddef>

namespace store {

// The allocator handed to the database library before its first use
// (SQLITE_CONFIG_MALLOC). Parsing a statement makes and frees hundreds of
// small objects; the C library's allocator sorts most of them through its
// bins, where a free list per size hands them back in a few instructions.
// Every block is 16-byte aligned; the free lists are shared by all threads
// under one short lock, which a fork takes and gives back on both sides.
// A small block, once freed, stays on its list for the next one of its
// size: the process keeps the largest number of small blocks it ever held.
const sqlite3_mem_methods *DatabaseMemory();

// Largest request served from the free lists; larger ones go to malloc.
constexpr size_t kLargestKeptBlock = 1024;

// Whether the store hands the allocator to the library. An address-checked
// build leaves the library on malloc, where a block used after it was freed
// or past its end is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kDatabaseMemoryInUse = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kDatabaseMemoryInUse = false;
#else
constexpr bool kDatabaseMemoryInUse = true;
#endif
#else
constexpr bool kDatabaseMemoryInUse = true;
#endif

}  // namespace store
