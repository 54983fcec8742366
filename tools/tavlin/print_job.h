// tavlin print: a job file played through a printer device context as an
// application would play it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include <win/windows.h>

// Plays one page's GDI calls (the page's "calls" array) on the printer DC.
// false with a one-line message naming the call that failed.
bool PlayPageCalls(HDC hdc, const nlohmann::json &calls, const std::string &jobDirectory, std::string &error);

// Writes settings-record members by the names `tavlin record OEMDEV` prints
// (an object of integers, or texts for text members) and stores the
// record's checksum. false with a one-line message that begins with label
// (an unknown member, a value that does not fit it).
struct OEMDEV;
bool ApplyRecordMembers(const nlohmann::json &members, OEMDEV *record, std::string &error,
                        const std::string &label = "\"oemdev\"");
