// tavlin print: the job file read as a stream. The job's own keys are kept;
// its pages are handed over one at a time as they are read and dropped after,
// so that memory does not grow with the number of pages.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

// The deepest nesting of arrays and objects a job file may use (the job's
// object counts as one level); the format itself needs 8.
constexpr size_t kJobMaxDepth = 16;

// What a reading keeps.
struct JobReadOptions {
  bool header = true;  // the job's keys other than "pages", into *header
  bool calls = true;   // the pages' "calls"; without them a page has its other keys only
};

// Called with each element of the job's "pages" array (index from 0), in
// file order; false stops the reading, with error set.
using JobPageVisitor = std::function<bool(size_t index, nlohmann::json &page, std::string &error)>;

// Reads the job file at path from start to end. *header receives the job's
// keys other than "pages" (a "pages" value that is not an array is kept there
// too); *pagesArray whether "pages" is an array. False with a one-line error
// naming the cause: the file cannot be read, is a directory or not a regular
// file (a pipe could not be read again), is empty, is not JSON (the parser's error with its line and column), holds invalid UTF-8,
// nests deeper than kJobMaxDepth, is not a JSON object, has "pages" twice;
// or the visitor's error.
bool ReadJobFile(const std::string &path, const JobReadOptions &options, nlohmann::json *header, bool *pagesArray,
                 const JobPageVisitor &visit, std::string &error);

// A job file's integer as a signed 64-bit value: false when the value is not
// an integer or does not fit (2^63 or more).
bool JobInteger(const nlohmann::json &value, int64_t *out);
