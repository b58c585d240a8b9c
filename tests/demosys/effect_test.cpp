// Effect base behaviour, the effect and active lists, the walks, tunes and keys.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "demosys/effect.h"
#include "tests/demosys/recording_effect.h"

namespace zep {
namespace {

// Constructed in this order within this file: the list holds them newest first.
test::RecordingEffect first("TEXT_06");
// The one-letter names matter: Calls picks out these three effects by the form of their log
// entries.
test::RecordingEffect second("P");
test::RecordingEffect third("Q");
test::RecordingEffect fourth("R");
// Defined after the recording effects, so it stands ahead of them in the newest-first list.
Effect plain("PLAIN");
Tune tuneOne("TUNE_ONE");

using Rows = std::vector<std::string>;

// The calls of P, Q and R named in ops.
Rows Calls(const Rows& ops) {
    Rows out;
    for (const std::string& call : test::CallsOf(ops))
        if (call.size() > 2 && call[1] == '.' && call[0] >= 'P' && call[0] <= 'R') out.push_back(call);
    return out;
}

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // The effects are globals shared by all tests here, so layers, owners and render results
    // changed by one test would leak into the next. Running it before and after also keeps the
    // active list clean for other tests in the program.
    static void Reset() {
        ActiveClear();
        for (test::RecordingEffect* e : {&first, &second, &third, &fourth}) e->Restore();
        test::CallLog().clear();
    }
};

TEST_F(EffectTest, BaseBehaviour) {
    EXPECT_EQ(plain.Load(), 0);
    EXPECT_EQ(plain.Shut(), 0);
    EXPECT_EQ(plain.Shut(), 0);
    EXPECT_EQ(plain.Start(1.0f), 0);
    EXPECT_EQ(plain.Stop(), 0);
    EXPECT_EQ(plain.Render(1.0f), 1);
    EXPECT_EQ(plain.layer, 0);
    EXPECT_EQ(plain.owner, nullptr);
    EXPECT_EQ(plain.SetOwner(&first), 0);
    EXPECT_EQ(plain.owner, &first);
    // Reset does not restore this effect, so the test undoes its own change.
    plain.SetOwner(nullptr);
}

TEST_F(EffectTest, FindEffectIsExactAndTheListRunsNewestFirst) {
    EXPECT_EQ(FindEffect("TEXT_06"), &first);
    EXPECT_EQ(FindEffect("text_06"), nullptr);
    EXPECT_EQ(FindEffect("TEXT_0"), nullptr);
    EXPECT_EQ(FindEffect(""), nullptr);
    EXPECT_EQ(FindEffect(nullptr), nullptr);
    EXPECT_EQ(plain.next, &fourth);
    EXPECT_EQ(fourth.next, &third);
    EXPECT_EQ(second.next, &first);
}

// The word must be LAYER exactly, in capitals and first after any blanks. Without an argument the
// layer stays at 5, while a word that is not a number reads as 0. Command answers 0 in every case,
// handled or not.
TEST_F(EffectTest, CommandHandlesOnlyLayer) {
    struct Case {
        const char* text;
        int32_t layer;  // starting from 5
    };
    const std::vector<Case> cases = {
        {"LAYER 3", 3},      {"LAYER -1", -1},   {"LAYER 9", 9},          {"  LAYER\t7  extra", 7},
        {"LAYERX 3", 5},     {"LAYER", 5},       {"LAYER   ", 5},         {"LAYER x", 0},
        {"layer 3", 5},      {"SET LAYER 3", 5}, {"LAYER 99999999999", INT32_MAX}, {"", 5},
    };
    for (const Case& c : cases) {
        plain.layer = 5;
        EXPECT_EQ(plain.Command(0.0f, c.text), 0) << c.text;
        EXPECT_EQ(plain.layer, c.layer) << c.text;
    }
    plain.layer = 0;
}

// P, Q, R without Q leaves P linked straight to R, with R as the tail.
TEST_F(EffectTest, ActiveListAppendsAtTheTailAndRemovesTheFirstMatch) {
    ActiveRemove(&second);  // not there: nothing happens
    ActiveAppend(&second);
    ActiveAppend(&third);
    ActiveAppend(&fourth);
    ActiveRemove(&third);
    ASSERT_NE(ActiveListHead(), nullptr);
    EXPECT_EQ(ActiveListHead()->effect, &second);
    EXPECT_EQ(ActiveListHead()->next->effect, &fourth);
    EXPECT_EQ(ActiveListHead()->next->next, nullptr);
    EXPECT_FALSE(ActiveContains(&third));
    ActiveClear();
    EXPECT_EQ(ActiveListHead(), nullptr);
}

// Layer comes before start order: P was started first but sits on layer 2, so Q on layer 0
// precedes it in each walk. R is skipped because it has an owner, and TEXT_06 because layers run
// from 0 to 7.
TEST_F(EffectTest, WalksGoLayerByLayerInStartOrderAndSkipOwnedAndOutOfRange) {
    ActiveAppend(&second);  // P, layer 2
    ActiveAppend(&third);   // Q, layer 0
    ActiveAppend(&fourth);  // R, owned by P
    ActiveAppend(&first);   // layer 8: never reached
    second.layer = 2;
    fourth.SetOwner(&second);
    first.layer = 8;
    WalkBeginFrame(1.0f);
    WalkPreRender(1.0f);
    WalkPostRender(1.0f);
    WalkEndFrame(1.0f);
    EXPECT_EQ(Calls({"BeginFrame", "PreRender", "PostRender", "EndFrame"}),
              (Rows{"Q.BeginFrame", "P.BeginFrame", "Q.PreRender", "P.PreRender", "Q.PostRender", "P.PostRender",
                    "Q.EndFrame", "P.EndFrame"}));
    // Four walks over two eligible effects give eight calls; a ninth would mean TEXT_06 had been
    // reached.
    EXPECT_EQ(test::CallsOf({"BeginFrame", "PreRender", "PostRender", "EndFrame"}).size(), 8u) << "TEXT_06 untouched";

    test::CallLog().clear();
    DrawLayers(2.0f);
    EXPECT_EQ(Calls({"Render"}), (Rows{"Q.Render", "P.Render"}));
    // PreLayer and PostLayer reach every active effect, owned or not, for every layer.
    EXPECT_EQ(test::CallsOf({"PreLayer0", "PostLayer0", "PreLayer7"}).size(), 12u);
    // Q.Render comes first because layer 0 is drawn before layer 2 begins. Within layer 2 the
    // hooks follow the active list, P, Q, R, whatever layer or owner the effects have.
    const Rows layer2 = Calls({"PreLayer2", "Render", "PostLayer2"});
    EXPECT_EQ(layer2, (Rows{"Q.Render", "P.PreLayer2", "Q.PreLayer2", "R.PreLayer2", "P.Render", "P.PostLayer2", "Q.PostLayer2",
                            "R.PostLayer2"}));
}

// P and Q are neighbours and both leave the list during the walk, so this catches a walk that
// loses its place when the current entry is removed. R must still be drawn in the same pass, and
// alone in the next.
TEST_F(EffectTest, RenderAnsweringZeroStopsTheEffectAndTheWalkGoesOn) {
    ActiveAppend(&second);
    ActiveAppend(&third);
    ActiveAppend(&fourth);
    second.renderResult = 0;
    third.renderResult = 0;
    DrawLayers(0.0f);
    EXPECT_EQ(Calls({"Render", "Stop"}), (Rows{"P.Render", "P.Stop", "Q.Render", "Q.Stop", "R.Render"}));
    EXPECT_EQ(ActiveListHead()->effect, &fourth);
    EXPECT_EQ(ActiveListHead()->next, nullptr);
    test::CallLog().clear();
    DrawLayers(0.0f);
    EXPECT_EQ(Calls({"Render", "Stop"}), (Rows{"R.Render"}));
}

TEST_F(EffectTest, TunesAreFoundByExactNameAndOwnTheirBytes) {
    EXPECT_EQ(FindTune("TUNE_ONE"), &tuneOne);
    EXPECT_EQ(FindTune("tune_one"), nullptr);
    EXPECT_EQ(tuneOne.data, nullptr);
    // The tune takes over an array made with new[], so the test never deletes it.
    SetTuneData(&tuneOne, new uint8_t[3]{1, 2, 3}, 3);
    EXPECT_EQ(tuneOne.size, 3u);
    SetTuneData(&tuneOne, new uint8_t[5]{}, 5);  // the earlier bytes are freed
    EXPECT_EQ(tuneOne.size, 5u);
    FreeTune(&tuneOne);
    EXPECT_EQ(tuneOne.data, nullptr);
    EXPECT_EQ(tuneOne.size, 0u);
    // A second free finds no data and must do nothing.
    FreeTune(&tuneOne);
}

// A press is recorded on release and cleared by the first WasPressed that sees it. It is a flag
// and not a counter, so two presses between looks answer true once.
TEST(KeyboardState, AKeyCountsOnceWhenReleased) {
    KeyboardState keys;
    keys.KeyDown(27, false);
    EXPECT_TRUE(keys.IsDown(27));
    EXPECT_FALSE(keys.WasPressed(27)) << "held, not released";
    keys.KeyUp(27, true);
    EXPECT_FALSE(keys.IsDown(27));
    EXPECT_TRUE(keys.WasPressed(27));
    EXPECT_FALSE(keys.WasPressed(27)) << "consumed";
    keys.KeyDown(32, false);
    keys.KeyUp(32, false);
    keys.KeyDown(32, false);
    keys.KeyUp(32, false);
    EXPECT_TRUE(keys.WasPressed(32));
    EXPECT_FALSE(keys.WasPressed(32)) << "two presses between looks count once";
    // A release without a key down would count as a press; ClearKeys must drop it before it is
    // asked for.
    keys.KeyUp(65, false);
    keys.ClearKeys();
    EXPECT_FALSE(keys.WasPressed(65));
    // Codes outside 0 to 255 must be ignored, not stored or wrapped onto a valid key.
    for (int key : {-1, 256, 1000}) {
        keys.KeyDown(key, false);
        keys.KeyUp(key, false);
        EXPECT_FALSE(keys.WasPressed(key)) << key;
        EXPECT_FALSE(keys.IsDown(key)) << key;
    }
}

}  // namespace
}  // namespace zep
