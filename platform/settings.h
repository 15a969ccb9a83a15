// Settings files of "key = value" lines under "[Section]" headings, the
// form the tablebase set-up reads its folders and cache size from.
// Section and key names match without regard to case; blanks around names
// and values do not count; lines starting with ';' or '#' are comments.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the value of `key` in `section` of the file at `path` into `out`,
// cut to `size` - 1 characters and always terminated (size > 0). False,
// with `out` empty, when the file, the section or the key is missing.
bool readSetting(const char* path, const char* section, const char* key, char* out, size_t size);

// The value of `key` as a whole number (digits after an optional sign).
// False when missing or not a number.
bool readSettingNumber(const char* path, const char* section, const char* key, int64_t& value);
