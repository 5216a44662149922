// The loaders tell a progress how far they have read, and a stop there costs the whole load and
// every message the file would have given.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FakeFeedback.h"
#include "RecordingProgress.h"
#include "StopAtOnce.h"
#include "TempDir.h"
#include "core/Loaders.h"

using namespace zandrel;
using namespace zandrel::testing;

namespace {

/// A project file with a header line it cannot read (a warning) and `cells` cells.
std::string projectWithWarning(size_t cells) {
    return "BitsPerRow = 8\nnot a header line\nBinDataLen = " + std::to_string(cells) + "\n\n" +
           std::string(cells, '\x01');
}

/// A file of each kind of about `units` cells, small (one step of the progress) or spanning
/// several steps; the text and the project give a warning when they load.
struct KindCase {
    const char* name;
    FileKind kind;
    std::string (*contents)(size_t units);
    bool warns;
};

const KindCase kKinds[] = {
    {"rom.bin", FileKind::Binary, [](size_t units) { return std::string(units / 8, '\xA5'); }, false},
    {"rom.txt", FileKind::BitText, [](size_t units) { return "0?1\n" + std::string(units, '1'); }, true},
    {"rom.bit", FileKind::Project, projectWithWarning, true},
};

}  // namespace

TEST(LoadProgressTest, AStopAtOnceLoadsNothingAndSaysNothingForEveryKind) {
    TempDir dir;
    for (const KindCase& c : kKinds) {
        const std::string path = dir.file(c.name);
        WriteFile(path, c.contents(64));
        FakeFeedback unstopped;
        ASSERT_TRUE(LoadDocumentFile(c.kind, path, ExportOptions{}, unstopped)) << c.name;
        EXPECT_EQ(unstopped.calls.empty(), !c.warns) << c.name;

        FakeFeedback feedback;
        StopAtOnce stop;
        EXPECT_EQ(LoadDocumentFile(c.kind, path, ExportOptions{}, feedback, &stop), std::nullopt) << c.name;
        EXPECT_TRUE(feedback.calls.empty()) << c.name << ": the file's messages go with the stopped load";
    }
}

TEST(LoadProgressTest, ALargeFileIsReadInStepsThatAStopEnds) {
    TempDir dir;
    const size_t units = 3 << 20;
    for (const KindCase& c : kKinds) {
        const std::string path = dir.file(c.name);
        WriteFile(path, c.contents(units));

        // Not stopped: the same document as without a progress, and the same messages.
        FakeFeedback plainFeedback, heardFeedback;
        const std::optional<LoadedDocument> plain =
            LoadDocumentFile(c.kind, path, ExportOptions{}, plainFeedback);
        RecordingProgress heard(0);
        const std::optional<LoadedDocument> loaded =
            LoadDocumentFile(c.kind, path, ExportOptions{}, heardFeedback, &heard);
        ASSERT_TRUE(plain && loaded) << c.name;
        EXPECT_EQ(loaded->cells, plain->cells) << c.name;
        EXPECT_EQ(heardFeedback.calls.empty(), !c.warns) << c.name;
        EXPECT_EQ(heardFeedback.calls, plainFeedback.calls) << c.name;
        EXPECT_EQ(heard.tasks, std::vector<std::string>{"Opening " + path}) << c.name;
        EXPECT_EQ(heard.ends, 1) << c.name;
        ASSERT_GE(heard.steps.size(), 3u) << c.name << ": a few million cells take a few steps";
        for (size_t i = 1; i < heard.steps.size(); ++i) {
            EXPECT_GT(heard.steps[i].done, heard.steps[i - 1].done) << c.name;
            EXPECT_LE(heard.steps[i].done, heard.steps[i].total) << c.name;
        }

        // Stopped at the second step, halfway through the cells.
        FakeFeedback feedback;
        RecordingProgress stopped(2);
        EXPECT_EQ(LoadDocumentFile(c.kind, path, ExportOptions{}, feedback, &stopped), std::nullopt)
            << c.name;
        EXPECT_EQ(stopped.steps.size(), 2u) << c.name << ": nothing more is read after the stop";
        EXPECT_EQ(stopped.ends, 1) << c.name;
        EXPECT_TRUE(feedback.calls.empty()) << c.name;
    }
}

TEST(LoadProgressTest, AFailedLoadStillSaysWhy) {
    TempDir dir;
    // Cells missing from the end of a project: an error, not a stop.
    const std::string path = dir.file("short.bit");
    WriteFile(path, "BinDataLen = 100\n\n\x01\x01");
    FakeFeedback feedback;
    RecordingProgress progress(0);
    EXPECT_EQ(LoadBitProject(path, ExportOptions{}, feedback, &progress), std::nullopt);
    EXPECT_EQ(feedback.messages(), std::vector<FakeFeedback::Call>{FakeFeedback::Message(
                                       "The .bit project file contains unreadable data.", "ERROR")});
    EXPECT_EQ(progress.ends, 1);
}
