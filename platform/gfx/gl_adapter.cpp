// GlDevice adapter answers: display modes, format and multisample checks, capabilities.
#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/gfx/gl_device_impl.h"

namespace zep::gfx {

void GlDevice::BuildModes() {
    if (modesBuilt_) return;
    modesBuilt_ = true;
    struct Size {
        uint32_t w, h, hz;
    };
    std::vector<Size> sizes;
    if (StartVideo()) {
        int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
            Size s{static_cast<uint32_t>(m.w), static_cast<uint32_t>(m.h), static_cast<uint32_t>(std::max(m.refresh_rate, 0))};
            bool seen = std::any_of(sizes.begin(), sizes.end(),
                                    [&](const Size& o) { return o.w == s.w && o.h == s.h && o.hz == s.hz; });
            if (!seen) sizes.push_back(s);
        }
    }
    // The offscreen driver reports no real modes; a window of 640x480 always works, so
    // that size is offered even when the display does not list it.
    if (sizes.empty()) sizes = {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}};
    if (std::none_of(sizes.begin(), sizes.end(), [](const Size& s) { return s.w == 640 && s.h == 480; }))
        sizes.push_back({640, 480, 60});
    for (Format f : {FMT_X8R8G8B8, FMT_R5G6B5})
        for (const Size& s : sizes) modes_.push_back({s.w, s.h, s.hz, f});
}

uint32_t GlDevice::GetAdapterCount() { return 1; }

Result GlDevice::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* id) {
    if (adapter != 0 || !id) return ERR_INVALIDCALL;
    if (!Probe()) return ERR_NOTAVAILABLE;
    id->driver = "OpenGL 3.3";
    id->description = renderer_;
    id->vendorId = 0;
    id->deviceId = 0;
    return RESULT_OK;
}

uint32_t GlDevice::GetAdapterModeCount(uint32_t adapter) {
    if (adapter != 0) return 0;
    BuildModes();
    return static_cast<uint32_t>(modes_.size());
}

Result GlDevice::EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* out) {
    if (adapter != 0 || !out) return ERR_INVALIDCALL;
    BuildModes();
    if (mode >= modes_.size()) return ERR_INVALIDCALL;
    *out = modes_[mode];
    return RESULT_OK;
}

Result GlDevice::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) {
    if (adapter != 0 || !out) return ERR_INVALIDCALL;
    *out = {640, 480, 60, FMT_X8R8G8B8};
    SDL_DisplayMode m;
    if (StartVideo() && SDL_GetDesktopDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0) {
        out->width = static_cast<uint32_t>(m.w);
        out->height = static_cast<uint32_t>(m.h);
        out->refreshRate = static_cast<uint32_t>(std::max(m.refresh_rate, 0));
        out->format = SDL_BITSPERPIXEL(m.format) == 16 ? FMT_R5G6B5 : FMT_X8R8G8B8;
    }
    return RESULT_OK;
}

Result GlDevice::CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat, Format backBufferFormat,
                                 bool) {
    if (adapter != 0 || type != DEVTYPE_HAL) return ERR_INVALIDCALL;
    return IsDisplayFormat(displayFormat) && IsBackBufferFormat(backBufferFormat) ? RESULT_OK : ERR_NOTAVAILABLE;
}

Result GlDevice::CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                   ResourceType rtype, Format checkFormat) {
    if (adapter != 0 || type != DEVTYPE_HAL) return ERR_INVALIDCALL;
    if (!IsDisplayFormat(adapterFormat)) return ERR_NOTAVAILABLE;
    if (usage & USAGE_DEPTHSTENCIL)
        return rtype == RTYPE_SURFACE && GlDepthFormatOf(checkFormat) ? RESULT_OK : ERR_NOTAVAILABLE;
    GlFormat gl;
    if (!GlFormatOf(checkFormat, &gl)) return ERR_NOTAVAILABLE;
    if ((usage & USAGE_RENDERTARGET) && !gl.renderable) return ERR_NOTAVAILABLE;
    return rtype == RTYPE_TEXTURE || rtype == RTYPE_SURFACE ? RESULT_OK : ERR_NOTAVAILABLE;
}

Result GlDevice::CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                        Format renderTargetFormat, Format depthStencilFormat) {
    if (adapter != 0 || type != DEVTYPE_HAL) return ERR_INVALIDCALL;
    GlFormat gl;
    if (!IsDisplayFormat(adapterFormat) || !GlFormatOf(renderTargetFormat, &gl) || !gl.renderable ||
        !GlDepthFormatOf(depthStencilFormat))
        return ERR_NOTAVAILABLE;
    return RESULT_OK;
}

Result GlDevice::CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format surfaceFormat, bool,
                                            MultiSampleType samples) {
    if (adapter != 0 || type != DEVTYPE_HAL) return ERR_INVALIDCALL;
    GlFormat gl;
    if (!GlFormatOf(surfaceFormat, &gl) && !GlDepthFormatOf(surfaceFormat)) return ERR_NOTAVAILABLE;
    if (samples == MULTISAMPLE_NONE) return RESULT_OK;
    if (!Probe()) return ERR_NOTAVAILABLE;
    return static_cast<int>(samples) <= maxSamples_ ? RESULT_OK : ERR_NOTAVAILABLE;
}

Result GlDevice::GetAdapterCaps(uint32_t adapter, DeviceType type, Caps* caps) {
    if (adapter != 0 || type != DEVTYPE_HAL || !caps) return ERR_INVALIDCALL;
    if (!Probe()) return ERR_NOTAVAILABLE;
    *caps = {};
    caps->deviceType = DEVTYPE_HAL;
    caps->adapterOrdinal = 0;
    caps->devCaps = DEVCAPS_HWTRANSFORMANDLIGHT;
    caps->maxTextureWidth = static_cast<uint32_t>(maxTextureSize_);
    caps->maxTextureHeight = static_cast<uint32_t>(maxTextureSize_);
    caps->maxActiveLights = kMaxLights;
    caps->maxSimultaneousTextures = 1;
    caps->maxStreams = 1;
    caps->maxPrimitiveCount = 0xFFFFFF;
    caps->maxVertexIndex = 0xFFFFFF;
    return RESULT_OK;
}

Result GlDevice::GetDeviceCaps(Caps* caps) {
    if (!glContext_) return ERR_INVALIDCALL;
    return GetAdapterCaps(0, DEVTYPE_HAL, caps);
}

}  // namespace zep::gfx
