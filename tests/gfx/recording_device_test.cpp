// Tests of the device over the recording backend: the record, the check table, lost devices,
// objects.
#include "platform/gfx/recording_backend.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zep::gfx {
namespace {

// Runs a device over a backend that notes the calls reaching it and answers as the test tells it
// to. Calls go in through dev, which checks arguments and drops unchanged states; rec shows what
// came through. The same pointer steers the answers: a function for checks, a cooperative level,
// and a set of names whose calls fail. Setup creates the device and then empties the record, so a
// test finds only its own calls there.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        params.backBufferWidth = 640;
        params.backBufferHeight = 480;
        params.backBufferFormat = FMT_X8R8G8B8;
        // The automatic depth surface is the second of the two live objects that tests count at
        // their end.
        params.enableAutoDepthStencil = true;
        params.autoDepthStencilFormat = FMT_D16;
        ASSERT_EQ(dev.CreateDevice(0, DEVTYPE_HAL, nullptr, CREATE_MIXED_VERTEXPROCESSING, &params), RESULT_OK);
        // Without this the calls made during creation would come first and upset the comparison of
        // the whole record.
        rec->ClearCalls();
    }
    // Must stay declared before owner: MakeRecordingDevice writes the pointer through &rec, and
    // members are initialised in order of declaration, so a later rec would be set back to null.
    RecordingBackend* rec = nullptr;
    std::unique_ptr<Device> owner = MakeRecordingDevice(nullptr, &rec);
    // Refers into owner and so has to follow it.
    Device& dev = *owner;
    PresentParameters params;
};

TEST_F(RecordingTest, RecordsCallsWithTheirArguments) {
    dev.SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev.SetTextureStageState(0, TSS_COLOROP, TOP_ADD);
    // States are 32-bit words, so a float travels as its bit pattern: 2.5f is 0x40200000, recorded
    // as 1075838976.
    dev.SetRenderState(RS_FOGSTART, FloatBits(2.5f));
    dev.SetRenderState(RS_ALPHABLENDENABLE, 1);  // unchanged: nothing reaches the backend
    Viewport vp{0, 0, 320, 240, 0.0f, 1.0f};
    dev.SetViewport(&vp);
    // Five calls leave four entries, since the repeated blend state is dropped. The viewport's
    // 0.0f has the bits 0 and is written as such.
    const std::vector<std::string> want = {"SetRenderState 27 1", "SetTextureStageState 0 1 7",
                                           "SetRenderState 36 " + std::to_string(FloatBits(2.5f)),
                                           "SetViewport 0 0 320 240 0 " + std::to_string(FloatBits(1.0f))};
    EXPECT_EQ(rec->Texts(), want);
    EXPECT_EQ(rec->CountOf("SetRenderState"), 2u);
    EXPECT_EQ(rec->RenderState(RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(rec->StageState(0, TSS_COLOROP), static_cast<uint32_t>(TOP_ADD));
}

TEST_F(RecordingTest, AnswersChecksFromItsTable) {
    // A D16-only adapter without multisampling.
    rec->answerCheck = [](const CheckQuery& q) -> Result {
        switch (q.kind) {
        case CheckKind::DeviceFormat:
            // The usage and format tests together form the condition: a depth format other than
            // D16 is refused, while a query without depth usage passes with any format.
            return (q.usage & USAGE_DEPTHSTENCIL) && q.format != FMT_D16 ? ERR_NOTAVAILABLE : RESULT_OK;
        case CheckKind::DepthStencilMatch:
            return q.depthFormat == FMT_D16 ? RESULT_OK : ERR_NOTAVAILABLE;
        case CheckKind::MultiSample:
            return q.samples == MULTISAMPLE_NONE ? RESULT_OK : ERR_NOTAVAILABLE;
        default:
            return RESULT_OK;
        }
    };
    struct Case {
        Format depth;
        bool ok;
    } cases[] = {{FMT_D16, true}, {FMT_D24S8, false}, {FMT_D32, false}};
    for (const Case& c : cases) {
        // The match is asked only when the format check succeeds, so D16 alone gets that far.
        bool ok = dev.CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, USAGE_DEPTHSTENCIL, RTYPE_SURFACE, c.depth) ==
                      RESULT_OK &&
                  dev.CheckDepthStencilMatch(0, DEVTYPE_HAL, FMT_X8R8G8B8, FMT_X8R8G8B8, c.depth) == RESULT_OK;
        EXPECT_EQ(ok, c.ok) << c.depth;
    }
    EXPECT_EQ(dev.CheckDeviceMultiSampleType(0, DEVTYPE_HAL, FMT_X8R8G8B8, false, MULTISAMPLE_4_SAMPLES),
              ERR_NOTAVAILABLE);
    EXPECT_EQ(dev.CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, FMT_A8R8G8B8), RESULT_OK);
    // Every check is on the record too.
    EXPECT_EQ(rec->CallsOf("CheckDepthStencilMatch").at(0).args,
              (std::vector<uint32_t>{FMT_X8R8G8B8, FMT_X8R8G8B8, FMT_D16, 0, 0, 0, 0}));
}

TEST_F(RecordingTest, LostDeviceAndReset) {
    // The backend reports this level until the test or a successful Reset changes it.
    rec->cooperativeLevel = ERR_DEVICELOST;
    EXPECT_EQ(dev.TestCooperativeLevel(), ERR_DEVICELOST);
    EXPECT_TRUE(Failed(dev.Reset(&params)));  // cannot reset while lost
    rec->cooperativeLevel = ERR_DEVICENOTRESET;
    // A value other than the initial one, so that the 0 after Reset proves something.
    dev.SetRenderState(RS_LIGHTING, 1);
    ASSERT_EQ(dev.Reset(&params), RESULT_OK);
    EXPECT_EQ(dev.TestCooperativeLevel(), RESULT_OK);
    EXPECT_EQ(rec->RenderState(RS_LIGHTING), 0u);  // states start again
    rec->failing.insert("Reset");
    // Set again because the successful Reset brought the level back to RESULT_OK. The device may
    // be reset now, so the failure comes from the name in the failing set.
    rec->cooperativeLevel = ERR_DEVICENOTRESET;
    EXPECT_EQ(dev.Reset(&params), ERR_INVALIDCALL);
    // The refused, the successful and the failing Reset all count.
    EXPECT_EQ(rec->CountOf("Reset"), 3u);
}

TEST_F(RecordingTest, FailingCallsAreRecordedAndFail) {
    // Methods of an object are named with its kind in front, those of the device without.
    rec->failing = {"CreateTexture", "VertexBuffer.Lock"};
    Texture* t = nullptr;
    EXPECT_EQ(dev.CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), ERR_INVALIDCALL);
    EXPECT_EQ(t, nullptr);
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev.CreateVertexBuffer(100, USAGE_WRITEONLY | USAGE_DYNAMIC, FVF_MESH, POOL_DEFAULT, &vb), RESULT_OK);
    void* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 10, &p, LOCK_DISCARD), ERR_INVALIDCALL);
    // The object's id leads the arguments, then offset, size and flags.
    EXPECT_EQ(rec->CallsOf("VertexBuffer.Lock").at(0).args,
              (std::vector<uint32_t>{vb->Id(), 0, 10, LOCK_DISCARD}));
    vb->Release();
}

TEST_F(RecordingTest, BufferLocksCheckTheirRange) {
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev.CreateVertexBuffer(100, USAGE_WRITEONLY | USAGE_DYNAMIC, FVF_MESH, POOL_DEFAULT, &vb), RESULT_OK);
    // Size 0 stands for the whole buffer, but an offset of 101 is still past the end. In the last
    // case 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so a range check on the plain sum would let
    // it through.
    struct Case {
        uint32_t offset, size;
        bool ok;
    } cases[] = {{0, 0, true}, {0, 100, true}, {50, 50, true}, {50, 51, false}, {101, 0, false},
                 {0xFFFFFFF0u, 0x20, false}};
    for (const Case& c : cases) {
        void* p = nullptr;
        Result r = vb->Lock(c.offset, c.size, &p, LOCK_NOOVERWRITE);
        EXPECT_EQ(Succeeded(r), c.ok) << c.offset << "+" << c.size;
        if (Succeeded(r)) {
            // Writes the full locked range; the one good case with size 0 starts at offset 0, so
            // 100 bytes fit.
            std::memset(p, 0xAB, c.size ? c.size : 100);
            EXPECT_EQ(vb->Unlock(), RESULT_OK);
        }
    }
    EXPECT_EQ(vb->Unlock(), ERR_INVALIDCALL);  // not locked
    vb->Release();
}

TEST_F(RecordingTest, TexturesKeepTheirLevelsInMemory) {
    Texture *sys = nullptr, *managed = nullptr, *target = nullptr;
    // A level count of 0 asks for the full chain down to 1x1.
    ASSERT_EQ(dev.CreateTexture(8, 4, 0, 0, FMT_R5G6B5, POOL_SYSTEMMEM, &sys), RESULT_OK);
    ASSERT_EQ(dev.CreateTexture(8, 4, 0, 0, FMT_R5G6B5, POOL_MANAGED, &managed), RESULT_OK);
    ASSERT_EQ(dev.CreateTexture(8, 8, 1, USAGE_RENDERTARGET, FMT_X8R8G8B8, POOL_DEFAULT, &target), RESULT_OK);
    ASSERT_EQ(sys->GetLevelCount(), 4u);  // 8x4, 4x2, 2x1, 1x1
    SurfaceDesc d;
    ASSERT_EQ(sys->GetLevelDesc(2, &d), RESULT_OK);
    EXPECT_EQ(d.width, 2u);
    EXPECT_EQ(d.height, 1u);
    LockedRect lr;
    ASSERT_EQ(sys->LockRect(1, &lr, nullptr, 0), RESULT_OK);
    // Level 1 is 4 texels wide at 2 bytes each, so row 1, column 1 is element 1 * 4 + 1 = 5.
    EXPECT_EQ(lr.pitch, 8);
    static_cast<uint16_t*>(lr.bits)[5] = 0xF800;  // row 1, column 1
    EXPECT_EQ(sys->LockRect(1, &lr, nullptr, 0), ERR_INVALIDCALL);  // already locked
    ASSERT_EQ(sys->UnlockRect(1), RESULT_OK);
    EXPECT_EQ(target->LockRect(0, &lr, nullptr, 0), ERR_INVALIDCALL);  // render targets do not lock

    Surface *from = nullptr, *to = nullptr;
    ASSERT_EQ(sys->GetSurfaceLevel(1, &from), RESULT_OK);
    ASSERT_EQ(managed->GetSurfaceLevel(1, &to), RESULT_OK);
    ASSERT_EQ(dev.CopyRects(from, nullptr, 0, to, nullptr), RESULT_OK);
    ASSERT_EQ(managed->LockRect(1, &lr, nullptr, 0), RESULT_OK);
    EXPECT_EQ(static_cast<uint16_t*>(lr.bits)[5], 0xF800);
    managed->UnlockRect(1);
    Surface* rtLevel = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &rtLevel), RESULT_OK);
    EXPECT_EQ(dev.CopyRects(from, nullptr, 0, rtLevel, nullptr), ERR_INVALIDCALL);  // formats differ
    // The level surfaces go first: a level keeps its texture alive, and the counts below would not
    // reach 0.
    for (Surface* s : {from, to, rtLevel}) s->Release();
    for (Texture* t : {sys, managed, target}) EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(dev.LiveObjects(), 2u);  // the back buffer and its depth surface
}

TEST_F(RecordingTest, TargetsHandOutReferences) {
    Surface *colour = nullptr, *depth = nullptr;
    ASSERT_EQ(dev.GetRenderTarget(&colour), RESULT_OK);
    ASSERT_EQ(dev.GetDepthStencilSurface(&depth), RESULT_OK);
    Texture* rt = nullptr;
    ASSERT_EQ(dev.CreateTexture(512, 512, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &rt), RESULT_OK);
    Surface* level = nullptr;
    rt->GetSurfaceLevel(0, &level);
    ASSERT_EQ(dev.SetRenderTarget(level, nullptr), RESULT_OK);
    // Starts out non-null, so the check for null shows that the failing call clears the pointer.
    Surface* none = colour;
    EXPECT_EQ(dev.GetDepthStencilSurface(&none), ERR_NOTFOUND);
    EXPECT_EQ(none, nullptr);
    Viewport vp;
    dev.GetViewport(&vp);
    EXPECT_EQ(vp.width, 512u);
    level->Release();
    // The device's hold on the level counts for the texture too, so the texture lives on until the
    // next SetRenderTarget replaces it.
    EXPECT_EQ(rt->Release(), 1u);  // the device still holds the target
    ASSERT_EQ(dev.SetRenderTarget(colour, depth), RESULT_OK);
    colour->Release();
    depth->Release();
    // The texture is gone, while the two first surfaces stay alive through the device, although
    // the test has given up its references.
    EXPECT_EQ(dev.LiveObjects(), 2u);
}

TEST(Recording, ObjectsOutliveTheDevice) {
    // Declared outside the block, whose end destroys the device while this reference is still
    // held.
    Texture* t = nullptr;
    {
        auto dev = MakeRecordingDevice();
        PresentParameters p;
        ASSERT_EQ(dev->CreateDevice(0, DEVTYPE_HAL, nullptr, 0, &p), RESULT_OK);
        ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), RESULT_OK);
    }
    LockedRect lr;
    // The texture knows that its device is gone and reports that, where a live device's render
    // target answers ERR_INVALIDCALL.
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), ERR_INVALIDDEVICE);
    EXPECT_EQ(t->Release(), 0u);
}

}  // namespace
}  // namespace zep::gfx
