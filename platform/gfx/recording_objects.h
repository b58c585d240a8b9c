// Memory-backed objects of the recording device: surfaces, textures and buffers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/format_info.h"
#include "platform/gfx/recording_device.h"

namespace zep::gfx {

// What the objects keep of their device: nullptr once it is gone.
struct RecordingDevice::Shared {
    RecordingDevice* device = nullptr;
};

namespace recording {

using SharedPtr = std::shared_ptr<RecordingDevice::Shared>;

inline uint32_t IdOf(const Resource* r) { return r ? r->Id() : 0; }

// Common reference counting and recording for the objects below.
template <typename Base>
class RecObject : public Base {
public:
    RecObject(SharedPtr shared, const char* kind) : shared_(std::move(shared)), kind_(kind) {
        id_ = shared_->device->NextId();
        shared_->device->ObjectCreated();
    }
    ~RecObject() override {
        if (shared_->device) shared_->device->ObjectDestroyed();
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    uint32_t Id() const override { return id_; }

protected:
    // Records "<kind>.<op>" with the object's id first; a gone device refuses.
    Result Rec(const char* op, std::vector<uint32_t> args) {
        if (!shared_->device) return ERR_INVALIDDEVICE;
        args.insert(args.begin(), id_);
        return shared_->device->Record(std::string(kind_) + "." + op, std::move(args));
    }

    SharedPtr shared_;
    const char* kind_;
    uint32_t id_ = 0;
    uint32_t refs_ = 1;
};

// Memory of one 2D level.
struct Plane {
    uint32_t width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> bytes;
    bool locked = false;
};

// Hands out the plane's memory (or the part under `rect`) for writing; one lock at a time.
Result LockPlane(Plane& p, Format format, LockedRect* locked, const Rect* rect);
Plane MakePlane(uint32_t w, uint32_t h, Format format);

class RecTexture;

class RecSurface final : public RecObject<Surface> {
public:
    // A standalone surface (back buffer, depth surface) with its own memory.
    RecSurface(SharedPtr shared, uint32_t w, uint32_t h, Format format, uint32_t usage, Pool pool,
               MultiSampleType samples)
        : RecObject(std::move(shared), "Surface"), own_(MakePlane(w, h, format)) {
        desc_ = {format, RTYPE_SURFACE, usage, pool, static_cast<uint32_t>(own_.bytes.size()), samples, w, h};
    }
    // A level of a texture: references count on the texture.
    RecSurface(SharedPtr shared, RecTexture* parent, uint32_t level, const SurfaceDesc& desc)
        : RecObject(std::move(shared), "Surface"), parent_(parent), level_(level) {
        desc_ = desc;
    }

    uint32_t AddRef() override;
    uint32_t Release() override;

    Result GetDesc(SurfaceDesc* desc) override {
        if (!desc) return ERR_INVALIDCALL;
        *desc = desc_;
        return RESULT_OK;
    }
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect() override;

    Plane* Memory();
    RecTexture* Parent() const { return parent_; }

private:
    friend class RecTexture;
    Plane own_;
    RecTexture* parent_ = nullptr;
    uint32_t level_ = 0;
    SurfaceDesc desc_{};
};

class RecTexture final : public RecObject<Texture> {
public:
    RecTexture(SharedPtr shared, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format format, Pool pool)
        : RecObject(std::move(shared), "Texture"), format_(format), usage_(usage), pool_(pool) {
        for (uint32_t i = 0; i < levels; ++i) levels_.push_back(MakePlane(LevelSize(w, i), LevelSize(h, i), format));
        surfaces_.resize(levels, nullptr);
    }
    ~RecTexture() override {
        for (RecSurface* s : surfaces_) delete s;
    }

    uint32_t GetLevelCount() override { return static_cast<uint32_t>(levels_.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override {
        if (level >= levels_.size() || !desc) return ERR_INVALIDCALL;
        const Plane& p = levels_[level];
        *desc = {format_, RTYPE_SURFACE, usage_, pool_, static_cast<uint32_t>(p.bytes.size()), MULTISAMPLE_NONE,
                 p.width, p.height};
        return RESULT_OK;
    }
    Result GetSurfaceLevel(uint32_t level, Surface** surface) override {
        Result r = Rec("GetSurfaceLevel", {level});
        if (Failed(r)) return r;
        if (level >= levels_.size() || !surface) return ERR_INVALIDCALL;
        if (!surfaces_[level]) {
            SurfaceDesc d;
            GetLevelDesc(level, &d);
            surfaces_[level] = new RecSurface(shared_, this, level, d);
        }
        AddRef();
        *surface = surfaces_[level];
        return RESULT_OK;
    }
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override {
        Result r = Rec("LockRect", {level, flags});
        if (Failed(r)) return r;
        if (level >= levels_.size() || pool_ == POOL_DEFAULT) return ERR_INVALIDCALL;
        return LockPlane(levels_[level], format_, locked, rect);
    }
    Result UnlockRect(uint32_t level) override {
        Result r = Rec("UnlockRect", {level});
        if (Failed(r)) return r;
        if (level >= levels_.size() || !levels_[level].locked) return ERR_INVALIDCALL;
        levels_[level].locked = false;
        return RESULT_OK;
    }

    Plane* Level(uint32_t i) { return i < levels_.size() ? &levels_[i] : nullptr; }
    Format TexFormat() const { return format_; }
    Pool TexPool() const { return pool_; }

private:
    Format format_;
    uint32_t usage_;
    Pool pool_;
    std::vector<Plane> levels_;
    std::vector<RecSurface*> surfaces_;
};

// Memory of a vertex or index buffer with the lock rules both share.
template <typename Base>
class RecBuffer : public RecObject<Base> {
public:
    RecBuffer(SharedPtr shared, const char* kind, uint32_t length) : RecObject<Base>(std::move(shared), kind) {
        bytes_.assign(length, 0);
    }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
        Result r = this->Rec("Lock", {offset, size, flags});
        if (Failed(r)) return r;
        if (!data || locked_) return ERR_INVALIDCALL;
        uint64_t length = bytes_.size();
        if (offset == 0 && size == 0) size = static_cast<uint32_t>(length);
        if (static_cast<uint64_t>(offset) + size > length) return ERR_INVALIDCALL;
        locked_ = true;
        *data = bytes_.data() + offset;
        return RESULT_OK;
    }
    Result Unlock() override {
        Result r = this->Rec("Unlock", {});
        if (Failed(r)) return r;
        if (!locked_) return ERR_INVALIDCALL;
        locked_ = false;
        return RESULT_OK;
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

protected:
    std::vector<uint8_t> bytes_;
    bool locked_ = false;
};

class RecVertexBuffer final : public RecBuffer<VertexBuffer> {
public:
    RecVertexBuffer(SharedPtr shared, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
        : RecBuffer(std::move(shared), "VertexBuffer", length) {
        desc_ = {FMT_VERTEXDATA, RTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    }
    Result GetDesc(VertexBufferDesc* desc) override {
        if (!desc) return ERR_INVALIDCALL;
        *desc = desc_;
        return RESULT_OK;
    }

private:
    VertexBufferDesc desc_;
};

class RecIndexBuffer final : public RecBuffer<IndexBuffer> {
public:
    RecIndexBuffer(SharedPtr shared, uint32_t length, uint32_t usage, Format format, Pool pool)
        : RecBuffer(std::move(shared), "IndexBuffer", length) {
        desc_ = {format, RTYPE_INDEXBUFFER, usage, pool, length};
    }
    Result GetDesc(IndexBufferDesc* desc) override {
        if (!desc) return ERR_INVALIDCALL;
        *desc = desc_;
        return RESULT_OK;
    }

private:
    IndexBufferDesc desc_;
};

}  // namespace recording
}  // namespace zep::gfx
