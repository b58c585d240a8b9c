// Archives held in memory: minizip file functions over a block of bytes.
#include "resources/zip_memory_io.h"

#include <ioapi.h>
#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "resources/vfs.h"

namespace zep {

namespace {

// One open stream: minizip opens an archive several times (one handle per open entry).
struct MemoryStream {
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

// minizip hands the "file name" of unzOpen2_64 to the open function unchanged: here it is
// the MemoryArchive to read.
voidpf ZCALLBACK OpenStream(voidpf, const void* source, int mode) {
    if (!source || (mode & ZLIB_FILEFUNC_MODE_WRITE)) return nullptr;
    const auto* archive = static_cast<const MemoryArchive*>(source);
    return new (std::nothrow) MemoryStream{archive->bytes, archive->size, 0};
}

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    const size_t n = std::min<size_t>(size, s->size - s->position);
    if (n) std::memcpy(buffer, s->bytes + s->position, n);
    s->position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = s->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END) base = s->size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET) return -1;
    // Past the end is refused, as a read-only file would answer nothing there anyway.
    if (offset > s->size || base > s->size - offset) return -1;
    s->position = static_cast<size_t>(base + offset);
    return 0;
}

int ZCALLBACK CloseStream(voidpf, voidpf stream) {
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf) { return 0; }

std::map<std::string, MemoryArchive>& Archives() {
    static std::map<std::string, MemoryArchive> archives;
    return archives;
}

bool KeyOf(const char* path, std::string& key) {
    char normal[kVfsPathSize];
    if (!path || NormalisePath(normal, path) != 0) return false;
    key = normal;
    return true;
}

}  // namespace

void* OpenMemoryUnzip(const uint8_t* bytes, size_t size) {
    if (!bytes) return nullptr;
    zlib_filefunc64_def functions{OpenStream, ReadStream, WriteStream, TellStream,
                                  SeekStream, CloseStream, StreamError, nullptr};
    const MemoryArchive source{bytes, size};
    return unzOpen2_64(&source, &functions);
}

void SetMemoryArchive(const char* path, const uint8_t* bytes, size_t size) {
    std::string key;
    if (!KeyOf(path, key)) return;
    if (bytes) {
        Archives()[key] = MemoryArchive{bytes, size};
    } else {
        Archives().erase(key);
    }
}

MemoryArchive FindMemoryArchive(const char* path) {
    std::string key;
    if (Archives().empty() || !KeyOf(path, key)) return {};
    const auto it = Archives().find(key);
    return it == Archives().end() ? MemoryArchive{} : it->second;
}

}  // namespace zep
