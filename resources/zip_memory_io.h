// Archives held in memory: minizip file functions over a block of bytes, and the table of
// paths whose archives are read from memory instead of the disk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zep {

// Opens a minizip handle (an unzFile) over bytes that stay the caller's; null when they
// are not an archive. The bytes must outlive the handle.
void* OpenMemoryUnzip(const uint8_t* bytes, size_t size);
// Starts writing a new archive into `out` (emptied first): a minizip writing handle (a
// zipFile) for zipOpenNewFileInZip and the rest, finished by zipClose; null on failure.
// `out` must outlive the handle.
void* CreateMemoryZip(std::vector<uint8_t>& out);

// While bytes are set for a path, the zip provider opens that path (compared after
// normalisation) from them instead of reading a file: tests and fuzzing hand the whole
// data tree over in memory this way, as they hand over a device factory or a clock. The
// bytes stay the caller's and must outlive every provider and entry opened on them. Null
// bytes remove the path.
void SetMemoryArchive(const char* path, const uint8_t* bytes, size_t size);

struct MemoryArchive {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};
// The bytes set for that path; bytes null when there are none.
MemoryArchive FindMemoryArchive(const char* path);

}  // namespace zep
