// Every authoring tool keeps the same command-line rules: --help and --version answer
// with status 0, a bad command line is one line on stderr and status 2, input the tool
// cannot use is one line and status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Runs the five authoring tools as real processes and checks their exit status, stdout and stderr.
// Each run goes through the shell with both streams sent to files, which are read back into one
// result and then deleted. The tests walk tables of tools or command lines and compare the results
// with the shared rules. The tool paths and the version come from macros that the build must
// define.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// A file that can't be opened reads as an empty string, the same as a tool that printed nothing.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program path is quoted here, but args reach the shell as written, so callers quote the paths
// inside them.
Outcome Start(const std::string& program, const std::string& args) {
    // CTest runs the tests of this binary side by side: each run has files of its own.
    static int runs = 0;
    // The process id separates test processes and the counter separates runs within one, giving
    // names that end in _0, _1 and so on.
    const std::string stem = testing::TempDir() + "tool_" + std::to_string(getpid()) + "_" + std::to_string(runs++);
    const std::string out = stem + ".out", err = stem + ".err";
    const std::string line = "'" + program + "' " + args + " >'" + out + "' 2>'" + err + "'";
    Outcome r;
    const int raw = std::system(line.c_str());
    // std::system returns a wait status, not the exit code: an exit with 2 has to be unpacked to
    // read as 2. Without a normal exit the result is -1, which no test expects.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// Counts newline characters, so a message without its final newline counts as 0 lines and fails a
// one-line check.
size_t Lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// The name is what the tool calls itself: its usage text, version line and error messages must all
// begin with it.
const struct Tool {
    const char* name;
    const char* path;
} kTools[] = {{"make3px", MAKE3PX},
              {"makefont", MAKEFONT},
              {"packdata", PACKDATA},
              {"zep01-musicgen", MUSICGEN},
              {"zep01-inspect", INSPECT}};

}  // namespace

TEST(ToolsCli, HelpVersionAndBadOptionsAnswerAlike) {
    for (const Tool& t : kTools) {
        const Outcome help = Start(t.path, "--help");
        EXPECT_EQ(help.status, 0) << t.name;
        // Searching backwards from position 0 can match nowhere but at the start, so this is a
        // "starts with" test.
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + t.name, 0), 0u) << t.name << ": " << help.out;
        EXPECT_EQ(help.err, "") << t.name;

        const Outcome version = Start(t.path, "--version");
        EXPECT_EQ(version.status, 0) << t.name;
        EXPECT_EQ(version.out, std::string(t.name) + " " + ZEP_VERSION + "\n");

        // zep01-inspect expects a command name in this place and refuses the text as an unknown
        // command, with the same status and prefix.
        const Outcome bad = Start(t.path, "--no-such-option");
        EXPECT_EQ(bad.status, 2) << t.name;
        EXPECT_EQ(bad.out, "") << t.name;
        EXPECT_EQ(Lines(bad.err), 1u) << t.name << ": " << bad.err;
        EXPECT_EQ(bad.err.rfind(std::string(t.name) + ": ", 0), 0u) << bad.err;
    }
}

TEST(ToolsCli, InputAToolCannotUseIsOneLineAndStatusOne) {
    const std::string dir = testing::TempDir();
    const std::string junk = dir + "junk_" + std::to_string(getpid()) + ".bin";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // tool opens it.
    std::ofstream(junk, std::ios::binary) << "not a file of any kind";
    const struct {
        const char* path;
        std::string args, line;  // the start of the one line on stderr ("" for none)
        bool jsonRefusal;        // {"ok":false,"message":...} on stdout instead
    } rows[] = {
        {MAKE3PX, "'" + junk + "' '" + dir + "o.3px'", "make3px: " + junk + ": cannot read the scene", false},
        {MAKEFONT, "'" + junk + "' '" + dir + "o.3px'", "makefont: " + junk + ": FreeType cannot read it as a font",
         false},
        {PACKDATA, "'" + dir + "no-such-folder' '" + dir + "o.dat'", "packdata: not a folder", false},
        {MUSICGEN, "'" + dir + "no-such-folder/o.xm'", "zep01-musicgen: cannot write", false},
        {INSPECT, "image '" + junk + "'", "", true},
        {INSPECT, "zip '" + junk + "'", "", true},
        {INSPECT, "3px '" + junk + "'", "", true},
        {INSPECT, "mp3 '" + dir + "no-such.mp3'", "", true},
    };
    for (const auto& row : rows) {
        const Outcome r = Start(row.path, row.args);
        EXPECT_EQ(r.status, 1) << row.args;
        // The inspect rows give their refusal as one JSON line on stdout; the other tools use
        // stderr.
        if (row.jsonRefusal) {
            EXPECT_NE(r.out.find("\"ok\":false"), std::string::npos) << row.args << ": " << r.out;
            EXPECT_NE(r.out.find("\"message\":\""), std::string::npos) << row.args << ": " << r.out;
            EXPECT_EQ(Lines(r.out), 1u);
        } else {
            EXPECT_EQ(Lines(r.err), 1u) << row.args << ": " << r.err;
            EXPECT_EQ(r.err.rfind(row.line, 0), 0u) << row.args << ": " << r.err;
        }
    }
}

// Missing glyphs are warnings, one line each, and leave the status at 0. The test needs the DejaVu
// font installed at this path.
TEST(ToolsCli, MakefontWarnsOfMissingCharactersAndKeepsAUsableFont) {
    // DejaVu Math lacks six of the Latin-1 characters a font scene holds.
    const std::string out = testing::TempDir() + "math.3px";
    const Outcome r = Start(MAKEFONT, "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf '" + out + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Lines(r.err), 6u) << r.err;
    EXPECT_NE(r.err.find("makefont: warning: /usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf: character 0xBD: no glyph"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("156 glyphs"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("6 characters missing"), std::string::npos) << r.out;
    std::remove(out.c_str());
}
