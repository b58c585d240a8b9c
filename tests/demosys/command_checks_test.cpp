// Checks of effect command texts: unknown first words and numbers that are not numbers.
#include "demosys/command_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report/diagnostics.h"
#include "tests/demosys/recording_effect.h"

namespace zep {
namespace {

// Checks the messages given for effect commands that an effect does not know and for numbers that
// do not parse. Each test calls the checking functions directly, while a diagnostic sink collects
// the formatted messages in one shared list. The tests compare that list with the expected texts
// or count its entries, so silence is checked as strictly as a report.
test::RecordingEffect checked("CHECKED");

std::vector<std::string> said;
void Keep(const Diagnostic& d, void*) { said.push_back(FormatDiagnostic(d)); }

class CommandChecks : public ::testing::Test {
protected:
    // The list is global and outlives each test, so it is emptied before the sink is set.
    void SetUp() override {
        said.clear();
        SetDiagnosticSink(Keep, nullptr);
    }
    void TearDown() override { SetDiagnosticSink(nullptr, nullptr); }
};

// Seven calls give three messages. Leading blanks are skipped, empty texts stay silent, and the
// whole word must match: SHOWN is not taken for SHOW.
TEST_F(CommandChecks, UnknownFirstWordsAreReportedWithWhatTheEffectTakes) {
    const DiagnosticPlace at("data/script.txt", 12);
    ReportUnknownCommand(checked, "LOAD CITY", {"LOAD", "SHOW", "LAYER"});
    ReportUnknownCommand(checked, "  \t LAYER 3", {"LOAD", "SHOW", "LAYER"});
    ReportUnknownCommand(checked, "", {"LOAD"});
    ReportUnknownCommand(checked, "   ", {"LOAD"});
    ReportUnknownCommand(checked, "load city", {"LOAD"});  // the script hands commands over upper-cased
    ReportUnknownCommand(checked, "SHOWN", {"LOAD", "SHOW"});
    ReportUnknownCommand(checked, "LAYER 2", {});
    const std::vector<std::string> expected = {
        "data/script.txt:12: CHECKED: unknown command load (it takes LOAD); it is ignored",
        "data/script.txt:12: CHECKED: unknown command SHOWN (it takes LOAD, SHOW); it is ignored",
        "data/script.txt:12: CHECKED takes no commands: LAYER is ignored",
    };
    EXPECT_EQ(expected, said);
}

// A number is reported when text is left over after it. For 1.5 the real reading uses everything,
// but the integer reading stops at 1 and reports. Too large an integer is clamped to INT32_MAX
// without a message.
TEST_F(CommandChecks, NumbersCountAsAtofAndAtoiReadThemAndSayWhenTheyAreNot) {
    const struct {
        const char* word;
        float real;
        bool realReported;
        int32_t integer;
        bool integerReported;
    } rows[] = {
        {"1.5", 1.5f, false, 1, true},       {"-2", -2.0f, false, -2, false},
        {"1e2", 100.0f, false, 1, true},     {"", 0.0f, false, 0, false},  // left out: 0, nothing said
        {"7,68X", 7.0f, true, 7, true},      {"X", 0.0f, true, 0, true},
        {"99999999999", 99999999999.0f, false, INT32_MAX, false},
    };
    for (const auto& row : rows) {
        said.clear();
        EXPECT_EQ(row.real, CommandReal("TEXT_00", "SETSCALE", row.word)) << row.word;
        EXPECT_EQ(row.realReported ? 1u : 0u, said.size()) << row.word;
        said.clear();
        EXPECT_EQ(row.integer, CommandInt("IMAGE_00", "POSITION", row.word)) << row.word;
        EXPECT_EQ(row.integerReported ? 1u : 0u, said.size()) << row.word;
    }
    said.clear();
    CommandReal("TEXT_00", "SETSCALE", "1,2");
    CommandReal(nullptr, "SETSCALE", "1,2");  // without an effect nothing is said
    EXPECT_EQ(std::vector<std::string>{"TEXT_00: SETSCALE: 1,2 is not a number (it counts as 1)"}, said);
}

}  // namespace
}  // namespace zep
