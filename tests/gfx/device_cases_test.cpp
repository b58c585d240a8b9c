// One table of device cases, run on the recording backend and on the OpenGL backend: the
// same calls must get the same answers from both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/gl_device.h"
#include "platform/gfx/recording_backend.h"

namespace zep::gfx {
namespace {

enum class Kind { Recording, Gl };

struct Opened {
    std::unique_ptr<Device> device;
    RecordingBackend* recorder = nullptr;  // the recording backend, or nullptr
};

PresentParameters SmallBackBuffer() {
    PresentParameters p;
    p.backBufferWidth = 64;
    p.backBufferHeight = 64;
    p.backBufferFormat = FMT_X8R8G8B8;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = FMT_D24X8;
    return p;
}

Opened Open(Kind kind) {
    Opened o;
    o.device = kind == Kind::Gl ? CreateGlDevice() : MakeRecordingDevice(nullptr, &o.recorder);
    PresentParameters p = SmallBackBuffer();
    if (Failed(o.device->CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_MIXED_VERTEXPROCESSING, &p))) o.device.reset();
    return o;
}

// What a case saw: the results and side effects, written out in words, so that both
// backends can be compared and the table can say what it expects.
using Log = std::ostringstream;

const char* Name(Result r) {
    switch (r) {
    case RESULT_OK: return "ok";
    case ERR_INVALIDCALL: return "invalid";
    case ERR_NOTAVAILABLE: return "unavailable";
    case ERR_NOTFOUND: return "notfound";
    case ERR_DEVICELOST: return "lost";
    case ERR_DEVICENOTRESET: return "notreset";
    case ERR_INVALIDDEVICE: return "nodevice";
    default: return "other";
    }
}

Texture* Filled(Device& d, Pool pool, uint8_t value) {
    Texture* t = nullptr;
    if (Failed(d.CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, pool, &t))) return nullptr;
    LockedRect lr;
    t->LockRect(0, &lr, nullptr, 0);
    std::memset(lr.bits, value, 4 * 4 * 4);
    t->UnlockRect(0);
    return t;
}

std::string Bytes(Texture* t) {
    LockedRect lr;
    if (Failed(t->LockRect(0, &lr, nullptr, 0))) return "unlockable";
    const auto* b = static_cast<const uint8_t*>(lr.bits);
    std::string s;
    for (int row = 0; row < 4; ++row) s += std::to_string(b[row * lr.pitch]) + (row < 3 ? "," : "");
    t->UnlockRect(0);
    return s;
}

// Draws a pre-transformed quad over the whole back buffer and reads its middle pixel
// (OpenGL only: a recording has no pixels).
std::string MiddlePixel(Device& d, bool hasPixels) {
    const ScreenVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFF0000FFu, 0, 0},
                               {63.5f, -0.5f, 0, 1, 0xFF0000FFu, 1, 0},
                               {63.5f, 63.5f, 0, 1, 0xFF0000FFu, 1, 1},
                               {-0.5f, 63.5f, 0, 1, 0xFF0000FFu, 0, 1}};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    d.SetVertexShader(FVF_SCREEN);
    const Result r = d.DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 4, 2, idx, FMT_INDEX16, v, sizeof(ScreenVertex));
    std::string s = Name(r);
    if (!hasPixels) return s;
    ReadbackImage image;
    d.ReadBackBuffer(&image);
    char hex[16];
    std::snprintf(hex, sizeof hex, " %08X", image.At(32, 32));
    return s + hex;
}

struct Case {
    const char* name;
    std::function<void(Opened&, Log&)> run;
    std::string expected;  // for the recording backend; OpenGL must say the same
    std::string glPixels = {};  // what OpenGL adds where a case reads pixels
};

const Case kCases[] = {
    {"states right after creation",
     [](Opened& o, Log& log) {
         uint32_t z = 0, cull = 0, op = 0, lighting = 9, filter = 0;
         o.device->GetRenderState(RS_ZENABLE, &z);
         o.device->GetRenderState(RS_CULLMODE, &cull);
         o.device->GetTextureStageState(0, TSS_COLOROP, &op);
         o.device->GetRenderState(RS_LIGHTING, &lighting);
         o.device->GetTextureStageState(0, TSS_MINFILTER, &filter);
         log << z << " " << cull << " " << op << " " << lighting << " " << filter;
     },
     "1 3 4 0 2"},
    {"light of type 0",
     [](Opened& o, Log& log) {
         Light l{};
         log << Name(o.device->SetLight(0, &l));
         Light now{};
         o.device->GetLight(0, &now);
         log << " type " << now.type;
     },
     "invalid type 3"},
    {"render-target texture in the managed pool",
     [](Opened& o, Log& log) {
         Texture* t = reinterpret_cast<Texture*>(1);
         log << Name(o.device->CreateTexture(16, 16, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_MANAGED, &t));
         log << (t ? " made" : " none");
     },
     "invalid none"},
    {"draw from memory with an index past its vertices",
     [](Opened& o, Log& log) {
         const ScreenVertex v[3] = {};
         const uint16_t idx[3] = {0, 1, 3};
         o.device->SetVertexShader(FVF_SCREEN);
         log << Name(o.device->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 3, 1, idx, FMT_INDEX16, v,
                                                      sizeof(ScreenVertex)));
     },
     "invalid"},
    {"draw from memory with a stride of 0 or below the layout",
     [](Opened& o, Log& log) {
         const ScreenVertex v[3] = {};
         const uint16_t idx[3] = {0, 1, 2};
         o.device->SetVertexShader(FVF_SCREEN);
         for (uint32_t stride : {0u, 20u, 28u})
             log << Name(o.device->DrawIndexedPrimitiveUP(PT_TRIANGLELIST, 0, 3, 1, idx, FMT_INDEX16, v, stride))
                 << " ";
     },
     "invalid invalid ok "},
    {"copy of a good then a bad rectangle",
     [](Opened& o, Log& log) {
         Texture* from = Filled(*o.device, POOL_SYSTEMMEM, 7);
         Texture* to = Filled(*o.device, POOL_MANAGED, 1);
         Surface *s = nullptr, *t = nullptr;
         from->GetSurfaceLevel(0, &s);
         to->GetSurfaceLevel(0, &t);
         const Rect rects[2] = {{0, 0, 2, 2}, {2, 2, 5, 5}};
         log << Name(o.device->CopyRects(s, rects, 2, t, nullptr)) << " " << Bytes(to);
         log << " then " << Name(o.device->CopyRects(s, rects, 1, t, nullptr)) << " " << Bytes(to);
         s->Release();
         t->Release();
         from->Release();
         to->Release();
     },
     "invalid 1,1,1,1 then ok 7,7,1,1"},
    {"viewport outside the target",
     [](Opened& o, Log& log) {
         const Viewport inside{0, 0, 32, 64, 0, 1}, outside{40, 0, 32, 64, 0, 1};
         log << Name(o.device->SetViewport(&outside)) << " " << Name(o.device->SetViewport(&inside));
         Viewport now{};
         o.device->GetViewport(&now);
         log << " " << now.width << "x" << now.height;
     },
     "invalid ok 32x64"},
    {"draw from a locked buffer, then unlocked",
     [](Opened& o, Log& log) {
         VertexBuffer* vb = nullptr;
         IndexBuffer* ib = nullptr;
         o.device->CreateVertexBuffer(3 * sizeof(MeshVertex), USAGE_WRITEONLY, FVF_MESH, POOL_DEFAULT, &vb);
         o.device->CreateIndexBuffer(6, USAGE_WRITEONLY, FMT_INDEX16, POOL_DEFAULT, &ib);
         void* p = nullptr;
         ib->Lock(0, 0, &p, 0);
         const uint16_t idx[3] = {0, 1, 2};
         std::memcpy(p, idx, sizeof idx);
         ib->Unlock();
         vb->Lock(0, 0, &p, LOCK_DISCARD);
         std::memset(p, 0, 3 * sizeof(MeshVertex));
         o.device->SetVertexShader(FVF_MESH);
         o.device->SetStreamSource(0, vb, sizeof(MeshVertex));
         o.device->SetIndices(ib, 0);
         log << Name(o.device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 3, 0, 1));
         vb->Unlock();
         log << " " << Name(o.device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 3, 0, 1));
         log << " " << Name(o.device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 3, 1, 1));  // indices run out
         log << " " << Name(o.device->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 4, 0, 1));  // vertices run out
         o.device->SetStreamSource(0, nullptr, 0);
         o.device->SetIndices(nullptr, 0);
         vb->Release();
         ib->Release();
     },
     "invalid ok invalid invalid"},
    {"locks of each pool",
     [](Opened& o, Log& log) {
         for (Pool pool : {POOL_SYSTEMMEM, POOL_MANAGED}) {
             Texture* t = Filled(*o.device, pool, 3);
             log << Bytes(t) << " ";
             t->Release();
         }
         Texture* target = nullptr;
         o.device->CreateTexture(8, 8, 1, USAGE_RENDERTARGET, FMT_X8R8G8B8, POOL_DEFAULT, &target);
         LockedRect lr;
         log << Name(target->LockRect(0, &lr, nullptr, 0));
         const Rect outside{0, 0, 9, 1};
         Texture* managed = Filled(*o.device, POOL_MANAGED, 0);
         log << " " << Name(managed->LockRect(0, &lr, &outside, 0));
         managed->Release();
         target->Release();
     },
     "3,3,3,3 3,3,3,3 invalid invalid"},
    {"objects of a released device",
     [](Opened& o, Log& log) {
         Texture* t = Filled(*o.device, POOL_MANAGED, 5);
         o.device->ReleaseDevice();
         LockedRect lr;
         log << Name(t->LockRect(0, &lr, nullptr, 0)) << " " << Name(o.device->SetTexture(0, t)) << " "
             << o.device->HasDevice();
         t->Release();
     },
     "nodevice invalid 0"},
    {"the texture argument without a texture",
     [](Opened& o, Log& log) {
         o.device->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
         o.device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
         o.device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
         o.device->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
         o.device->SetTexture(0, nullptr);
         log << MiddlePixel(*o.device, o.recorder == nullptr);
     },
     "ok", " FF0000FF"},
    {"reset to another size",
     [](Opened& o, Log& log) {
         o.device->SetRenderState(RS_LIGHTING, 1);
         PresentParameters p = SmallBackBuffer();
         p.backBufferWidth = 32;
         p.backBufferHeight = 16;
         log << Name(o.device->Reset(&p));
         uint32_t lighting = 9;
         o.device->GetRenderState(RS_LIGHTING, &lighting);
         Viewport vp{};
         o.device->GetViewport(&vp);
         Surface* back = nullptr;
         o.device->GetRenderTarget(&back);
         log << " lighting " << lighting << " viewport " << vp.width << "x" << vp.height << " back "
             << back->Desc().width << "x" << back->Desc().height << " " << Name(o.device->TestCooperativeLevel());
         back->Release();
     },
     "ok lighting 0 viewport 32x16 back 32x16 ok"},
};

class DeviceCases : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
};

TEST_P(DeviceCases, EveryBackendAnswersAsTheTableSays) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Opened o = Open(GetParam());
        ASSERT_TRUE(o.device);
        Log log;
        c.run(o, log);
        EXPECT_EQ(GetParam() == Kind::Gl ? c.expected + c.glPixels : c.expected, log.str());
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DeviceCases, ::testing::Values(Kind::Recording, Kind::Gl),
                         [](const auto& info) { return info.param == Kind::Gl ? "OpenGL" : "Recording"; });

}  // namespace
}  // namespace zep::gfx
