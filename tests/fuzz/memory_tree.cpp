// A data tree held in memory as a zip archive: minizip's writer over a growing buffer.
#include "tests/fuzz/memory_tree.h"

#include <ioapi.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "resources/zip_memory_io.h"

namespace zep::fuzz {

namespace {

struct WriteStream {
    std::vector<uint8_t>* bytes;
    size_t position;
};

voidpf ZCALLBACK OpenOut(voidpf opaque, const void*, int) {
    return new (std::nothrow) WriteStream{static_cast<std::vector<uint8_t>*>(opaque), 0};
}
uLong ZCALLBACK ReadOut(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* s = static_cast<WriteStream*>(stream);
    const size_t n = std::min<size_t>(size, s->bytes->size() - std::min(s->position, s->bytes->size()));
    if (n) std::memcpy(buffer, s->bytes->data() + s->position, n);
    s->position += n;
    return static_cast<uLong>(n);
}
uLong ZCALLBACK WriteOut(voidpf, voidpf stream, const void* buffer, uLong size) {
    auto* s = static_cast<WriteStream*>(stream);
    if (s->position + size > s->bytes->size()) s->bytes->resize(s->position + size);
    if (size) std::memcpy(s->bytes->data() + s->position, buffer, size);
    s->position += size;
    return size;
}
ZPOS64_T ZCALLBACK TellOut(voidpf, voidpf stream) { return static_cast<WriteStream*>(stream)->position; }
long ZCALLBACK SeekOut(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<WriteStream*>(stream);
    const ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_CUR ? s->position
                          : origin == ZLIB_FILEFUNC_SEEK_END ? s->bytes->size() : 0;
    s->position = static_cast<size_t>(base + offset);
    return 0;
}
int ZCALLBACK CloseOut(voidpf, voidpf stream) {
    delete static_cast<WriteStream*>(stream);
    return 0;
}
int ZCALLBACK ErrorOut(voidpf, voidpf) { return 0; }

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

void MemoryTree::Add(const std::string& path, const uint8_t* bytes, size_t size) {
    files_[Lower(path)].assign(reinterpret_cast<const char*>(bytes), size);
}

void MemoryTree::Clear() { files_.clear(); }

int MemoryTree::Serve(const char* archivePath) {
    Unserve();
    std::set<std::string> folders;
    for (const auto& [path, bytes] : files_)
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            folders.insert(path.substr(0, slash + 1));
    std::vector<uint8_t> packed;
    zlib_filefunc64_def out{OpenOut, ReadOut, WriteOut, TellOut, SeekOut, CloseOut, ErrorOut, &packed};
    zipFile zip = zipOpen2_64("tree", APPEND_STATUS_CREATE, nullptr, &out);
    if (!zip) return -1;
    bool ok = true;
    auto add = [&](const std::string& name, const std::string* bytes) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0) == ZIP_OK;
        if (ok && bytes && !bytes->empty())
            ok = zipWriteInFileInZip(zip, bytes->data(), static_cast<unsigned>(bytes->size())) == ZIP_OK;
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    };
    for (const std::string& folder : folders) add(folder, nullptr);
    for (const auto& [path, bytes] : files_)
        if (!folders.count(path)) add(path, &bytes);
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok) return -1;
    archive_.swap(packed);
    served_ = archivePath;
    SetMemoryArchive(served_.c_str(), archive_.data(), archive_.size());
    return 0;
}

void MemoryTree::Unserve() {
    if (!served_.empty()) SetMemoryArchive(served_.c_str(), nullptr, 0);
    served_.clear();
}

}  // namespace zep::fuzz
