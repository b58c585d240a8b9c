// Memory-backed objects of the recording device.
#include "platform/gfx/recording_objects.h"

namespace zep::gfx::recording {

// Gives surfaces plain memory to lock: a surface with a parent uses the parent's plane for its
// level, a standalone one its own, and the plane's locked flag makes successful LockRect and
// UnlockRect calls alternate.
Result LockPlane(Plane& p, Format format, LockedRect* locked, const Rect* rect) {
    if (!locked || p.locked) return ERR_INVALIDCALL;
    uint32_t bpp = BytesPerPixel(format);
    size_t offset = 0;
    if (rect) {
        // Once left and top are known to be non-negative and right and bottom larger, the unsigned
        // casts cannot wrap.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<uint32_t>(rect->right) > p.width || static_cast<uint32_t>(rect->bottom) > p.height)
            return ERR_INVALIDCALL;
        // With a pitch of 256 and 4 bytes per pixel, left 3 and top 2 give 2 * 256 + 3 * 4 = 524.
        offset = static_cast<size_t>(rect->top) * p.pitch + static_cast<size_t>(rect->left) * bpp;
    }
    p.locked = true;
    locked->pitch = static_cast<int32_t>(p.pitch);
    locked->bits = p.bytes.data() + offset;
    return RESULT_OK;
}

Plane MakePlane(uint32_t w, uint32_t h, Format format) {
    Plane p;
    p.width = w;
    p.height = h;
    p.pitch = w * BytesPerPixel(format);
    p.bytes.assign(static_cast<size_t>(p.pitch) * h, 0);
    return p;
}

// References to a level count on its parent, so the two share one lifetime.
uint32_t RecSurface::AddRef() { return parent_ ? parent_->AddRef() : RecObject::AddRef(); }
uint32_t RecSurface::Release() { return parent_ ? parent_->Release() : RecObject::Release(); }

Plane* RecSurface::Memory() { return parent_ ? parent_->Level(level_) : &own_; }

Result RecSurface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
    Result r = Rec("LockRect", {flags});
    if (Failed(r)) return r;
    // Tested after Rec, so the refused lock is still recorded.
    if (desc_.pool == POOL_DEFAULT) return ERR_INVALIDCALL;
    return LockPlane(*Memory(), desc_.format, locked, rect);
}

Result RecSurface::UnlockRect() {
    Result r = Rec("UnlockRect", {});
    if (Failed(r)) return r;
    Plane* p = Memory();
    if (!p->locked) return ERR_INVALIDCALL;
    p->locked = false;
    return RESULT_OK;
}

}  // namespace zep::gfx::recording
