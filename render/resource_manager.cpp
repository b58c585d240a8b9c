// Resource manager: device resources behind handles, shared rings, render-target stack,
// virtual screen and frame time.
#include "render/resource_manager.h"

#include "platform/report/trace.h"
#include "render/display.h"
#include "resources/handle_table.h"

namespace zep {

namespace {

using namespace gfx;

struct ResourceEntry {
    Texture* texture;
    Surface* surface;
};

struct VertexBufferEntry {
    VertexBuffer* buffer;
    uint32_t size;
    uint32_t writePosition;
};

struct IndexBufferEntry {
    IndexBuffer* buffer;
    uint32_t size;
    uint32_t writePosition;
};

struct TargetPair {
    Surface* depth;
    Surface* color;
};

HandleTable<ResourceEntry> g_resources;
HandleTable<VertexBufferEntry> g_vertexBuffers;
HandleTable<IndexBufferEntry> g_indexBuffers;
HandleTable<TargetPair> g_targets;
uint32_t g_maxTextureWidth = 0;
uint32_t g_maxTextureHeight = 0;
int32_t g_sharedVertexBuffer = -1;
int32_t g_sharedIndexBuffer = -1;
float g_targetWidth = 0.0f;
float g_targetHeight = 0.0f;
float g_frameTime = 0.0f;

// Ring lock shared by both buffer kinds.
template <typename Entry>
int32_t RingLock(Entry* e, uint32_t bytes, void** out) {
    if (!e || !e->buffer || bytes > e->size) return -1;
    uint32_t flags = LOCK_NOOVERWRITE;
    if (uint64_t{e->writePosition} + bytes > e->size) {
        e->writePosition = 0;
        flags = LOCK_DISCARD;
    }
    void* data = nullptr;
    if (Failed(e->buffer->Lock(e->writePosition, bytes, &data, flags))) return -1;
    if (out) *out = data;
    const uint32_t offset = e->writePosition;
    e->writePosition += bytes;
    return static_cast<int32_t>(offset);
}

}  // namespace

int InitResourceManager() {
    g_targetWidth = g_targetHeight = 0.0f;
    if (g_resources.Init(1) || g_vertexBuffers.Init(1) || g_indexBuffers.Init(1)) return -1;
    Device* device = GetDevice();
    Caps caps{};
    if (!device || Failed(device->GetDeviceCaps(&caps))) return -1;
    g_maxTextureWidth = caps.maxTextureWidth;
    g_maxTextureHeight = caps.maxTextureHeight;
    // Created without a check: a missing ring makes every lock on it fail.
    g_sharedVertexBuffer = CreateDynamicVertexBuffer(kSharedVertexBufferBytes, FVF_MESH);
    g_sharedIndexBuffer = CreateDynamicIndexBuffer(kSharedIndexBufferBytes);
    return 0;
}

void ShutdownResourceManager() {
    ReleaseIndexBuffer(g_sharedIndexBuffer);
    g_sharedIndexBuffer = -1;
    ReleaseVertexBuffer(g_sharedVertexBuffer);
    g_sharedVertexBuffer = -1;
    g_resources.Clear();
    g_vertexBuffers.Clear();
    g_indexBuffers.Clear();
}

int32_t CreateRenderTexture(uint32_t width, uint32_t height, Format format) {
    Device* device = GetDevice();
    Texture* texture = nullptr;
    if (!device || Failed(device->CreateTexture(width, height, 1, USAGE_RENDERTARGET, format,
                                                POOL_DEFAULT, &texture)))
        return -1;
    const int32_t h = g_resources.Add(ResourceEntry{texture, nullptr});
    if (h < 0) texture->Release();
    return h;
}

int32_t CreateDepthSurface(uint32_t width, uint32_t height, Format renderTargetFormat) {
    Device* device = GetDevice();
    const ModeRecord* mode = GetCurrentMode();
    if (!device || !mode) return -1;
    Format chosen = FMT_UNKNOWN;
    for (Format f : {FMT_D16_LOCKABLE, FMT_D16, FMT_D32}) {
        if (Succeeded(device->CheckDeviceFormat(mode->adapter, DEVTYPE_HAL, mode->format,
                                                USAGE_DEPTHSTENCIL, RTYPE_SURFACE, f)) &&
            Succeeded(device->CheckDepthStencilMatch(mode->adapter, DEVTYPE_HAL, mode->format,
                                                     renderTargetFormat, f))) {
            chosen = f;
            break;
        }
    }
    if (chosen == FMT_UNKNOWN) return -1;
    Surface* surface = nullptr;
    if (Failed(device->CreateDepthStencilSurface(width, height, chosen, MULTISAMPLE_NONE, &surface)))
        return -1;
    const int32_t h = g_resources.Add(ResourceEntry{nullptr, surface});
    if (h < 0) surface->Release();
    return h;
}

int32_t AddManagedTexture(Texture* texture) {
    if (!texture) return -1;
    return g_resources.Add(ResourceEntry{texture, nullptr});
}

Texture* GetResourceTexture(int32_t handle) {
    const ResourceEntry* e = g_resources.Get(handle);
    return e ? e->texture : nullptr;
}

Surface* GetResourceSurface(int32_t handle) {
    const ResourceEntry* e = g_resources.Get(handle);
    return e ? e->surface : nullptr;
}

int ReleaseResource(int32_t handle) {
    ResourceEntry* e = g_resources.Get(handle);
    if (!e) return 0;
    if (e->texture) {
        e->texture->Release();
    } else if (e->surface) {
        e->surface->Release();
    }
    g_resources.Remove(handle);
    return 0;
}

int32_t CreateDynamicVertexBuffer(uint32_t bytes, uint32_t vertexFormat) {
    Device* device = GetDevice();
    VertexBuffer* vb = nullptr;
    if (!device || Failed(device->CreateVertexBuffer(bytes, USAGE_WRITEONLY | USAGE_DYNAMIC, vertexFormat,
                                                     POOL_DEFAULT, &vb)))
        return -1;
    const int32_t h = g_vertexBuffers.Add(VertexBufferEntry{vb, bytes, 0});
    if (h < 0) vb->Release();
    return h;
}

int32_t CreateDynamicIndexBuffer(uint32_t bytes) {
    Device* device = GetDevice();
    IndexBuffer* ib = nullptr;
    if (!device || Failed(device->CreateIndexBuffer(bytes, USAGE_WRITEONLY | USAGE_DYNAMIC, FMT_INDEX16,
                                                    POOL_DEFAULT, &ib)))
        return -1;
    const int32_t h = g_indexBuffers.Add(IndexBufferEntry{ib, bytes, 0});
    if (h < 0) ib->Release();
    return h;
}

int32_t LockVertices(int32_t handle, uint32_t bytes, void** out) {
    return RingLock(g_vertexBuffers.Get(handle), bytes, out);
}

int32_t LockIndices(int32_t handle, uint32_t bytes, void** out) {
    return RingLock(g_indexBuffers.Get(handle), bytes, out);
}

int UnlockVertices(int32_t handle) {
    VertexBufferEntry* e = g_vertexBuffers.Get(handle);
    return e && e->buffer && Succeeded(e->buffer->Unlock()) ? 0 : -1;
}

int UnlockIndices(int32_t handle) {
    IndexBufferEntry* e = g_indexBuffers.Get(handle);
    return e && e->buffer && Succeeded(e->buffer->Unlock()) ? 0 : -1;
}

VertexBuffer* GetVertexBuffer(int32_t handle) {
    const VertexBufferEntry* e = g_vertexBuffers.Get(handle);
    return e ? e->buffer : nullptr;
}

IndexBuffer* GetIndexBuffer(int32_t handle) {
    const IndexBufferEntry* e = g_indexBuffers.Get(handle);
    return e ? e->buffer : nullptr;
}

void ReleaseVertexBuffer(int32_t handle) {
    VertexBufferEntry* e = g_vertexBuffers.Get(handle);
    if (!e) return;
    if (e->buffer) e->buffer->Release();
    g_vertexBuffers.Remove(handle);
}

void ReleaseIndexBuffer(int32_t handle) {
    IndexBufferEntry* e = g_indexBuffers.Get(handle);
    if (!e) return;
    if (e->buffer) e->buffer->Release();
    g_indexBuffers.Remove(handle);
}

int64_t GetVertexWritePosition(int32_t handle) {
    const VertexBufferEntry* e = g_vertexBuffers.Get(handle);
    return e ? e->writePosition : -1;
}

int64_t GetIndexWritePosition(int32_t handle) {
    const IndexBufferEntry* e = g_indexBuffers.Get(handle);
    return e ? e->writePosition : -1;
}

uint32_t MaxBatchVertices() { return kSharedVertexBufferBytes / sizeof(MeshVertex); }
uint32_t MaxBatchIndices() { return kSharedIndexBufferBytes / sizeof(uint16_t); }
int32_t GetSharedVertexBuffer() { return g_sharedVertexBuffer; }
int32_t GetSharedIndexBuffer() { return g_sharedIndexBuffer; }
uint32_t GetMaxTextureWidth() { return g_maxTextureWidth; }
uint32_t GetMaxTextureHeight() { return g_maxTextureHeight; }

int InitRenderTargetStack() { return g_targets.Init(1); }

void ClearRenderTargetStack() {
    // Pairs still pushed give their references back.
    for (Handle h = g_targets.First(); h != -1; h = g_targets.Next(h)) {
        TargetPair* p = g_targets.Get(h);
        SafeRelease(p->depth);
        SafeRelease(p->color);
    }
    g_targets.Clear();
}

int PushRenderTarget(int32_t textureHandle, int32_t depthHandle) {
    Device* device = GetDevice();
    if (!device) return -1;
    TargetPair pair{nullptr, nullptr};
    device->GetDepthStencilSurface(&pair.depth);
    device->GetRenderTarget(&pair.color);
    if (g_targets.Add(pair) < 0) {
        SafeRelease(pair.depth);
        SafeRelease(pair.color);
        return -1;
    }
    if (textureHandle == -1) {
        Trace("Render/Depth aux buffers weren't initialized");
        return -1;
    }
    Texture* texture = GetResourceTexture(textureHandle);
    Surface* level = nullptr;
    if (!texture || Failed(texture->GetSurfaceLevel(0, &level))) return -1;
    Surface* depth = depthHandle == -1 ? nullptr : GetResourceSurface(depthHandle);
    const Result r = device->SetRenderTarget(level, depth);
    level->Release();
    if (Failed(r)) return -1;
    UpdateTargetSize();
    return 0;
}

int PopRenderTarget() {
    const Handle last = g_targets.Last();
    TargetPair* p = g_targets.Get(last);
    if (!p) return 0;  // nothing pushed: nothing to restore
    if (Device* device = GetDevice()) device->SetRenderTarget(p->color, p->depth);
    SafeRelease(p->color);
    SafeRelease(p->depth);
    g_targets.Remove(last);
    UpdateTargetSize();
    return 0;
}

void UpdateTargetSize() {
    Device* device = GetDevice();
    Surface* target = nullptr;
    if (!device || Failed(device->GetRenderTarget(&target)) || !target) return;
    SurfaceDesc desc{};
    if (Succeeded(target->GetDesc(&desc))) {
        g_targetWidth = static_cast<float>(desc.width);
        g_targetHeight = static_cast<float>(desc.height);
    }
    target->Release();
}

// The target size is read on first use; push and pop read it again.
static void EnsureTargetSize() {
    if (g_targetWidth == 0.0f || g_targetHeight == 0.0f) UpdateTargetSize();
}

float GetTargetWidth() {
    EnsureTargetSize();
    return g_targetWidth;
}
float GetTargetHeight() {
    EnsureTargetSize();
    return g_targetHeight;
}
float ScaleX(float x) {
    EnsureTargetSize();
    return g_targetWidth * x * 0.0015625f;
}
float ScaleY(float y) {
    EnsureTargetSize();
    return g_targetHeight * y * 0.0020833334f;
}

// Truncation toward zero; a negative (or NaN) extent is empty and one past the 32-bit
// range saturates, rather than being undefined. The device then refuses what does not fit.
static uint32_t ToPixels(float v) {
    if (!(v > 0.0f)) return 0u;
    return v < 4294967040.0f ? static_cast<uint32_t>(v) : 0xFFFFFFFFu;
}

void SetViewport640(float x, float y, float width, float height) {
    Device* device = GetDevice();
    if (!device) return;
    Viewport vp{};
    vp.x = ToPixels(ScaleX(x));
    vp.y = ToPixels(ScaleY(y));
    vp.width = ToPixels(ScaleX(width));
    vp.height = ToPixels(ScaleY(height));
    vp.minZ = 0.0f;
    vp.maxZ = 1.0f;
    device->SetViewport(&vp);
}

void SetFrameTime(float seconds) { g_frameTime = seconds; }
float GetFrameTime() { return g_frameTime; }

}  // namespace zep
