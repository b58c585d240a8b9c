// Archives held in memory: minizip file functions over a block of bytes or a growing buffer.
#include "resources/zip_memory_io.h"

#include <ioapi.h>
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "resources/vfs.h"

namespace zep {

namespace {

// One open stream: minizip opens an archive several times (one handle per open entry).
// A stream reads fixed bytes, or writes into a growing buffer.
struct MemoryStream {
    const uint8_t* bytes;
    size_t size;
    std::vector<uint8_t>* out;  // written streams only
    size_t position;

    const uint8_t* Data() const { return out ? out->data() : bytes; }
    size_t Size() const { return out ? out->size() : size; }
};

// Reading: minizip hands the "file name" of unzOpen2_64 to the open function unchanged,
// here the MemoryArchive to read. Writing: the buffer comes as the functions' opaque value.
voidpf ZCALLBACK OpenStream(voidpf opaque, const void* source, int mode) {
    if (opaque) return new (std::nothrow) MemoryStream{nullptr, 0, static_cast<std::vector<uint8_t>*>(opaque), 0};
    if (!source || (mode & ZLIB_FILEFUNC_MODE_WRITE)) return nullptr;
    const auto* archive = static_cast<const MemoryArchive*>(source);
    return new (std::nothrow) MemoryStream{archive->bytes, archive->size, nullptr, 0};
}

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    const size_t n = std::min<size_t>(size, s->Size() - s->position);
    if (n) std::memcpy(buffer, s->Data() + s->position, n);
    s->position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK WriteStream(voidpf, voidpf stream, const void* buffer, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    if (!s->out) return 0;
    try {
        if (s->position + size > s->out->size()) s->out->resize(s->position + size);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (size) std::memcpy(s->out->data() + s->position, buffer, size);
    s->position += size;
    return size;
}

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    const size_t size = s->Size();
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = s->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END) base = size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET) return -1;
    // Past the end is refused: nothing can be read there, and writing only appends.
    if (offset > size || base > size - offset) return -1;
    s->position = static_cast<size_t>(base + offset);
    return 0;
}

int ZCALLBACK CloseStream(voidpf, voidpf stream) {
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf) { return 0; }

zlib_filefunc64_def MemoryFunctions(std::vector<uint8_t>* out) {
    return {OpenStream, ReadStream, WriteStream, TellStream, SeekStream, CloseStream, StreamError, out};
}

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
    zlib_filefunc64_def functions = MemoryFunctions(nullptr);
    const MemoryArchive source{bytes, size};
    return unzOpen2_64(&source, &functions);
}

void* CreateMemoryZip(std::vector<uint8_t>& out) {
    out.clear();
    zlib_filefunc64_def functions = MemoryFunctions(&out);
    return zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions);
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
