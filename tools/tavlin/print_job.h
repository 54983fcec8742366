// tavlin print: a job file played through a printer device context as an
// application would play it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include <win/windows.h>

// Plays one page's GDI calls (the page's "calls" array) on the printer DC.
// false with a one-line message naming the call that failed.
bool PlayPageCalls(HDC hdc, const nlohmann::json &calls, const std::string &jobDirectory, std::string &error);
