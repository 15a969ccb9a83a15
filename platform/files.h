// Whole files written safely, also when several processes share a folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Writes `bytes` to a temporary file beside `path`, then renames it over
// `path`: readers see the old file or the new one, never half of it. False
// with a message in `error` (and nothing left behind) when it fails.
bool writeFileReplacing(const std::string& path, std::string_view bytes, std::string& error);

// Appends `bytes` to `path` (created when missing) with one write to a file
// opened for appending, under a shared advisory lock: appends of several
// processes never interleave, and none goes to a file that a rewrite under
// the exclusive lock has just replaced. False when it cannot be written.
bool appendShared(const std::string& path, std::string_view bytes);

// Under the exclusive advisory lock that appendShared respects: reads the
// whole file, lets `rewrite` decide, and when it returns true replaces the
// file by `out` through a temporary file and a rename. Nothing is appended
// meanwhile, and a reader sees the old file or the new one. False when the
// file is missing or cannot be read or replaced (then it is unchanged).
bool rewriteExclusive(const std::string& path,
                      bool (*rewrite)(const std::string& in, std::string& out, void* context),
                      void* context);

// Makes the folder `path` unless it exists (its parent must). False when
// no folder is there afterwards.
bool makeFolder(const std::string& path);

// Whether `path` is a folder this process may create files in.
bool isWritableDirectory(const std::string& path);

// The size of the file at `path`; false when there is none.
bool fileSize(const std::string& path, uint64_t& size);

// The length of an open file in bytes, -1 when it cannot be told.
long fileLength(std::FILE* file);
// Reads `bytes` bytes at `offset`; false when the file holds fewer there.
bool readBytesAt(std::FILE* file, long offset, void* out, size_t bytes);

// Read-only handles for files read in blocks at any offset: unbuffered,
// nothing allocated, and a read does not move a shared file position.
int openForReading(const char* path);  // -1 when it cannot be opened
int64_t handleLength(int handle);      // -1 when it cannot be told
// Reads at most `bytes` at `offset`: the number read, fewer only where the
// file ends; -1 on a read error.
int64_t readUpTo(int handle, uint64_t offset, void* out, size_t bytes);
void closeHandle(int handle);

bool pathExists(const char* path);
bool isDirectory(const char* path);
