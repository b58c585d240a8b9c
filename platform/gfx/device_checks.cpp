// The device's argument checks.
#include "platform/gfx/device_checks.h"

#include <cstring>

#include "platform/gfx/format_info.h"

namespace zep::gfx::checks {

bool IsTextureFormat(Format f) {
    switch (f) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
    case FMT_R8G8B8:
    case FMT_R5G6B5:
    case FMT_A4R4G4B4:
    case FMT_X4R4G4B4:
    case FMT_A1R5G5B5:
    case FMT_X1R5G5B5: return true;
    default: return false;
    }
}

bool IsDepthSurfaceFormat(Format f) {
    return f == FMT_D16_LOCKABLE || f == FMT_D16 || f == FMT_D24X8 || f == FMT_D32 || f == FMT_D24S8;
}

bool IsBackBufferFormat(Format f) { return f == FMT_X8R8G8B8 || f == FMT_A8R8G8B8 || f == FMT_R5G6B5; }
bool IsDisplayFormat(Format f) { return f == FMT_X8R8G8B8 || f == FMT_R5G6B5; }

uint32_t VertexSize(uint32_t fvf) {
    if (fvf == FVF_MESH) return sizeof(MeshVertex);
    if (fvf == FVF_SCREEN) return sizeof(ScreenVertex);
    return 0;
}

uint64_t IndexCount(PrimitiveType type, uint32_t primCount) {
    const uint64_t n = primCount;
    switch (type) {
    case PT_POINTLIST: return n;
    case PT_LINELIST: return n * 2;
    case PT_LINESTRIP: return n + 1;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return n + 2;
    default: return n * 3;
    }
}

namespace {

bool IsSampleCount(MultiSampleType s) { return s == MULTISAMPLE_NONE || (s >= 2 && s <= 16); }
bool IsPrimitive(PrimitiveType t) { return t >= PT_POINTLIST && t <= PT_TRIANGLEFAN; }

Result RectInside(const Rect& r, uint32_t width, uint32_t height) {
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
        static_cast<int64_t>(r.right) > static_cast<int64_t>(width) ||
        static_cast<int64_t>(r.bottom) > static_cast<int64_t>(height))
        return ERR_INVALIDCALL;
    return RESULT_OK;
}

}  // namespace

Result Adapter(uint32_t adapter, DeviceType type) {
    return adapter == 0 && type == DEVTYPE_HAL ? RESULT_OK : ERR_INVALIDCALL;
}

Result PresentParams(const PresentParameters* p) {
    if (!p) return ERR_INVALIDCALL;
    if (p->backBufferFormat != FMT_UNKNOWN && !IsBackBufferFormat(p->backBufferFormat)) return ERR_NOTAVAILABLE;
    if (p->enableAutoDepthStencil && !IsDepthSurfaceFormat(p->autoDepthStencilFormat)) return ERR_NOTAVAILABLE;
    if (!IsSampleCount(p->multiSampleType)) return ERR_INVALIDCALL;
    return RESULT_OK;
}

Result CreateTexture(const Caps& limits, uint32_t width, uint32_t height, uint32_t* levels, uint32_t usage,
                     Format format, Pool pool) {
    if (width == 0 || height == 0 || !IsTextureFormat(format)) return ERR_INVALIDCALL;
    if (width > limits.maxTextureWidth || height > limits.maxTextureHeight) return ERR_INVALIDCALL;
    if (usage & USAGE_DEPTHSTENCIL) return ERR_INVALIDCALL;
    if ((usage & USAGE_RENDERTARGET) && pool != POOL_DEFAULT) return ERR_INVALIDCALL;
    if (pool != POOL_DEFAULT && pool != POOL_MANAGED && pool != POOL_SYSTEMMEM) return ERR_INVALIDCALL;
    const uint32_t full = FullMipLevels(width, height);
    if (*levels == 0 || *levels > full) *levels = full;
    return RESULT_OK;
}

Result CreateDepthSurface(uint32_t width, uint32_t height, Format format, MultiSampleType samples) {
    if (width == 0 || height == 0 || !IsDepthSurfaceFormat(format) || !IsSampleCount(samples))
        return ERR_INVALIDCALL;
    return RESULT_OK;
}

Result CreateVertexBuffer(uint32_t length, uint32_t) { return length ? RESULT_OK : ERR_INVALIDCALL; }

Result CreateIndexBuffer(uint32_t length, Format format) {
    return length && (format == FMT_INDEX16 || format == FMT_INDEX32) ? RESULT_OK : ERR_INVALIDCALL;
}

Result CopyRects(const Surface& src, const Rect* srcRects, uint32_t count, const Surface& dst,
                 const Point* dstPoints, std::vector<CopyRect>* out) {
    out->clear();
    if (&src == &dst) return ERR_INVALIDCALL;
    if (!src.Alive() || !dst.Alive()) return ERR_INVALIDDEVICE;
    const SurfaceDesc& sd = src.Desc();
    const SurfaceDesc& dd = dst.Desc();
    if (sd.format != dd.format || IsDepthFormat(sd.format)) return ERR_INVALIDCALL;
    // Video memory is not read back into a CPU copy, and a CPU copy reaches video memory
    // only through a texture.
    if (!src.Bytes() && dst.Bytes()) return ERR_INVALIDCALL;
    if (src.Bytes() && !dst.Bytes() && !dst.Parent()) return ERR_INVALIDCALL;
    if (srcRects && count == 0) return RESULT_OK;
    const Rect whole{0, 0, static_cast<int32_t>(sd.width), static_cast<int32_t>(sd.height)};
    const uint32_t n = srcRects ? count : 1;
    out->reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const Rect& r = srcRects ? srcRects[i] : whole;
        if (Failed(RectInside(r, sd.width, sd.height))) return ERR_INVALIDCALL;
        const Point at = dstPoints ? dstPoints[i] : Point{r.left, r.top};
        const int64_t w = int64_t{r.right} - r.left, h = int64_t{r.bottom} - r.top;
        if (at.x < 0 || at.y < 0 || at.x + w > static_cast<int64_t>(dd.width) ||
            at.y + h > static_cast<int64_t>(dd.height))
            return ERR_INVALIDCALL;
        out->push_back({r, at});
    }
    return RESULT_OK;
}

Result RenderTarget(const Surface* color, const Surface* depth) {
    if (color && (!color->Alive() || !(color->Desc().usage & USAGE_RENDERTARGET))) return ERR_INVALIDCALL;
    if (depth && (!depth->Alive() || !(depth->Desc().usage & USAGE_DEPTHSTENCIL))) return ERR_INVALIDCALL;
    return RESULT_OK;
}

Result RenderState(RenderStateType state) { return state <= kMaxRenderState ? RESULT_OK : ERR_INVALIDCALL; }

Result StageState(uint32_t stage, TextureStageStateType type) {
    return stage < kMaxTextureStages && type <= kMaxStageState ? RESULT_OK : ERR_INVALIDCALL;
}

Result Transform(TransformStateType type) {
    return type == TS_WORLD || type == TS_VIEW || type == TS_PROJECTION ||
                   (type >= TS_TEXTURE0 && type <= TS_TEXTURE7)
               ? RESULT_OK
               : ERR_INVALIDCALL;
}

Result Viewport(const gfx::Viewport* vp, const Surface& target) {
    if (!vp || vp->width == 0 || vp->height == 0) return ERR_INVALIDCALL;
    if (static_cast<uint64_t>(vp->x) + vp->width > target.Desc().width ||
        static_cast<uint64_t>(vp->y) + vp->height > target.Desc().height)
        return ERR_INVALIDCALL;
    return RESULT_OK;
}

Result Light(uint32_t index, const gfx::Light* light) {
    if (!light || index >= kMaxLights) return ERR_INVALIDCALL;
    return light->type >= LIGHT_POINT && light->type <= LIGHT_DIRECTIONAL ? RESULT_OK : ERR_INVALIDCALL;
}

Result LightIndex(uint32_t index) { return index < kMaxLights ? RESULT_OK : ERR_INVALIDCALL; }
Result Stage(uint32_t stage) { return stage < kMaxTextureStages ? RESULT_OK : ERR_INVALIDCALL; }
Result VertexShader(uint32_t fvf) { return VertexSize(fvf) ? RESULT_OK : ERR_INVALIDCALL; }
Result StreamSource(uint32_t stream, uint32_t) { return stream == 0 ? RESULT_OK : ERR_INVALIDCALL; }

Result DrawIndexed(const DeviceState& state, PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                   uint32_t startIndex, uint32_t primCount) {
    const VertexBuffer* vb = state.stream;
    const IndexBuffer* ib = state.indices;
    if (!IsPrimitive(type) || primCount == 0 || !vb || !ib) return ERR_INVALIDCALL;
    if (!vb->Alive() || !ib->Alive() || vb->Locked() || ib->Locked()) return ERR_INVALIDCALL;
    if (state.streamStride < VertexSize(state.fvf)) return ERR_INVALIDCALL;
    const uint64_t isize = ib->Desc().format == FMT_INDEX32 ? 4 : 2;
    if ((uint64_t{startIndex} + IndexCount(type, primCount)) * isize > ib->Length()) return ERR_INVALIDCALL;
    if ((uint64_t{state.baseVertex} + minIndex + numVertices) * state.streamStride > vb->Length())
        return ERR_INVALIDCALL;
    return RESULT_OK;
}

Result DrawIndexedFromMemory(const DeviceState& state, PrimitiveType type, uint32_t minVertexIndex,
                             uint32_t numVertices, uint32_t primCount, const void* indexData, Format indexFormat,
                             const void* vertexData, uint32_t stride) {
    if (!IsPrimitive(type) || primCount == 0 || !indexData || !vertexData || numVertices == 0) return ERR_INVALIDCALL;
    if (indexFormat != FMT_INDEX16 && indexFormat != FMT_INDEX32) return ERR_INVALIDCALL;
    if (stride < VertexSize(state.fvf)) return ERR_INVALIDCALL;
    // Only the vertices minVertexIndex .. + numVertices - 1 are read, so an index outside
    // them would read past what the caller handed over.
    const uint64_t lo = minVertexIndex, hi = uint64_t{minVertexIndex} + numVertices;
    const uint64_t count = IndexCount(type, primCount);
    const auto* bytes = static_cast<const uint8_t*>(indexData);
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t v;
        if (indexFormat == FMT_INDEX16) {
            uint16_t s;
            std::memcpy(&s, bytes + i * 2, 2);
            v = s;
        } else {
            std::memcpy(&v, bytes + i * 4, 4);
        }
        if (v < lo || v >= hi) return ERR_INVALIDCALL;
    }
    return RESULT_OK;
}

Result TextureLock(const TextureInfo& info, uint32_t level, bool hasBytes, bool locked, const Rect* rect,
                   size_t* offset) {
    if (level >= info.levels || !hasBytes || locked) return ERR_INVALIDCALL;
    *offset = 0;
    if (!rect) return RESULT_OK;
    const uint32_t w = LevelSize(info.width, level), h = LevelSize(info.height, level);
    if (Failed(RectInside(*rect, w, h))) return ERR_INVALIDCALL;
    *offset = static_cast<size_t>(rect->top) * w * BytesPerPixel(info.format) +
              static_cast<size_t>(rect->left) * BytesPerPixel(info.format);
    return RESULT_OK;
}

Result BufferLock(uint32_t length, bool locked, uint32_t offset, uint32_t* size) {
    if (locked) return ERR_INVALIDCALL;
    if (offset == 0 && *size == 0) *size = length;
    if (*size == 0 || uint64_t{offset} + *size > length) return ERR_INVALIDCALL;
    return RESULT_OK;
}

}  // namespace zep::gfx::checks
