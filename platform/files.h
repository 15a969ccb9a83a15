// Whole files written safely.
#pragma once

#include <string>
#include <string_view>

// Writes `bytes` to a temporary file beside `path`, then renames it over
// `path`: readers see the old file or the new one, never half of it. False
// with a message in `error` (and nothing left behind) when it fails.
bool writeFileReplacing(const std::string& path, std::string_view bytes, std::string& error);
