// The command-line tool: its trace, and a clear message with status 2 for
// every bad input.
#include "run_process.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace corvalen::testing {
namespace {

// The tool's path comes from the build as the CORVALEN_FRAME_PATH macro.
const std::string kTool = CORVALEN_FRAME_PATH;

// A match counts only at the start of the text or just after a newline, so a prefix inside a line
// is not counted. The search resumes past each match.
int countLines(const std::string& text, const std::string& prefix)
{
    int count = 0;
    std::size_t pos = 0;
    while ((pos = text.find(prefix, pos)) != std::string::npos) {
        if (pos == 0 || text[pos - 1] == '\n')
            ++count;
        pos += prefix.size();
    }
    return count;
}

// Writes a randoms file into the test temp directory, named after the current test, and deletes it
// after the test.
class RandomsFileFixture : public ::testing::Test {
protected:
    std::string write(const std::string& contents)
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterized test names carry a '/' before the case index, which would make the name a
        // path into a directory.
        std::replace(name.begin(), name.end(), '/', '-');
        path_ = ::testing::TempDir() + "corvalen-randoms-" + name;
        // Binary mode writes the contents byte for byte, including the embedded NUL bytes of one
        // bad case.
        std::ofstream(path_, std::ios::binary) << contents;
        return path_;
    }
    void TearDown() override { std::remove(path_.c_str()); }

private:
    std::string path_;
};

TEST(CorvalenFrameTest, TracesAFixedSceneExactly)
{
    const auto result = runProcess(kTool, {"--trace", "--weather", "clear", "--time", "evening",
                                           "--size", "209x200", "--frames", "2"});
    EXPECT_EQ(result.exitStatus, 0);
    // The Circle's centre and radius are 0.45, 0.95 and 0.1 of the width: 94.05, 198.55 and 20.9
    // for a width of 209.
    const std::string frame = "Interval 10\nCls\nBackColor 33023\nFillStyle 0\n"
                              "FillColor 49407\nCircle 94.05 198.55 20.9 33023\n";
    // Both frames must match line for line, with nothing on stderr.
    EXPECT_EQ(result.out, "Frame 1\n" + frame + "Frame 2\n" + frame);
    EXPECT_EQ(result.err, "");
}

TEST_F(RandomsFileFixture, PicksTheSceneFromTheStreamAndLetsAnOptionOverrideHalf)
{
    // 0.65 picks the storm, 0.9 the night drawn as 4; the override keeps the
    // storm but shows evening, and the Scene line tells what is drawn. Then the storm: no meteors, a
    // flame at x = floor(0.5 * 10.5) = 5 on the bottom edge 7.25.
    const auto file = write("0.65 0.9\n0.01\t0.5");
    // "2" is the digit form of evening, replacing the 4 drawn from the stream.
    const auto result =
        runProcess(kTool, {"--trace", "--randoms", file, "--time", "2", "--size", "10.5x7.25"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The Circle again scales with the width: 0.45, 0.95 and 0.1 of 10.5 give 4.725, 9.975 and
    // 1.05.
    EXPECT_EQ(result.out,
              "Scene 3 2\nFrame 1\nInterval 10\nCls\nBackColor 33023\nFillStyle 0\n"
              "FillColor 49407\nCircle 4.725 9.975 1.05 33023\n"
              "Line 5 7.25 -5 2.25 255\nLine 5 7.25 15 2.25 255\n"
              "Line 5 7.25 1 -4.75 255\nLine 5 7.25 9 -4.75 255\n");
}

TEST(CorvalenFrameTest, TheSameSeedGivesTheSameFrames)
{
    const std::vector<std::string> args = {"--trace", "--seed", "7", "--frames", "3"};
    // Two separate runs with the same seed must print the same trace.
    const auto first = runProcess(kTool, args);
    const auto second = runProcess(kTool, args);
    EXPECT_EQ(first.exitStatus, 0);
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(countLines(first.out, "Frame "), 3);
    // Three frames but one Scene line: the scene is picked once for the run.
    EXPECT_EQ(countLines(first.out, "Scene "), 1);
}

struct BadArgumentsCase {
    std::vector<std::string> args;
    std::string message;
};

class BadArgumentsTest : public ::testing::TestWithParam<BadArgumentsCase> {};

// Every bad argument must give status 2, print nothing on stdout, name the problem, and print the
// usage.
TEST_P(BadArgumentsTest, SaysWhatIsWrongAndExitsWithTwo)
{
    const auto result = runProcess(kTool, GetParam().args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("usage: corvalen-frame"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadArgumentsTest,
    ::testing::Values(
        BadArgumentsCase{{}, "say --trace or --png FILE"},
        BadArgumentsCase{{"--trace", "--colour"}, "unknown option '--colour'"},
        BadArgumentsCase{{"--trace", "--weather", "hail"}, "--weather 'hail'"},
        BadArgumentsCase{{"--trace", "--weather", "5"}, "--weather '5'"},
        BadArgumentsCase{{"--trace", "--time", "noon"}, "--time 'noon'"},
        BadArgumentsCase{{"--trace", "--time", "-1"}, "--time '-1'"},
        BadArgumentsCase{{"--trace", "--size", "209"}, "--size '209'"},
        BadArgumentsCase{{"--trace", "--size", "-1x5"}, "--size '-1x5'"},
        BadArgumentsCase{{"--trace", "--size", "1e3x5"}, "--size '1e3x5'"},
        BadArgumentsCase{{"--trace", "--size", "20x"}, "--size '20x'"},
        BadArgumentsCase{{"--trace", "--size", "1.2.3x4"}, "--size '1.2.3x4'"},
        BadArgumentsCase{{"--trace", "--size", "99999999x4"}, "--size '99999999x4'"},
        BadArgumentsCase{{"--trace", "--frames", "0"}, "--frames '0'"},
        BadArgumentsCase{{"--trace", "--frames", "3x"}, "--frames '3x'"},
        BadArgumentsCase{{"--trace", "--frames", "99999999999999999999"}, "--frames"},
        BadArgumentsCase{{"--trace", "--seed", "-4"}, "--seed '-4'"},
        BadArgumentsCase{{"--trace", "--seed"}, "--seed needs a value"},
        BadArgumentsCase{{"--trace", "--seed", "1", "--randoms", "x"}, "cannot be used together"}));

struct BadRandomsCase {
    std::string contents;
    // Arguments appended after "--trace --randoms FILE".
    std::vector<std::string> extraArgs;
    std::string message;
};

class BadRandomsTest : public RandomsFileFixture,
                       public ::testing::WithParamInterface<BadRandomsCase> {};

TEST_P(BadRandomsTest, SaysWhichValueOrDrawAndPrintsNoPartialFrame)
{
    const auto file = write(GetParam().contents);
    std::vector<std::string> args = {"--trace", "--randoms", file};
    args.insert(args.end(), GetParam().extraArgs.begin(), GetParam().extraArgs.end());
    const auto result = runProcess(kTool, args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    // Exactly one error line is printed, and no frame is started after the failure.
    EXPECT_EQ(countLines(result.err, "corvalen-frame: "), 1);
    // Whatever was printed ends with a whole frame.
    EXPECT_TRUE(result.out.empty() || result.out.ends_with("\n")) << result.out;
    EXPECT_EQ(result.out.find("Frame 2"), std::string::npos);
}

// Values are counted from 1 in the messages. A very long value is shortened with "...", and
// unprintable bytes are shown as '?'.
INSTANTIATE_TEST_SUITE_P(
    Files, BadRandomsTest,
    ::testing::Values(
        BadRandomsCase{"0.5 abc 0.1", {}, "value 2 'abc' is not a number"},
        BadRandomsCase{"0.5 1", {}, "value 2 '1' is outside [0, 1)"},
        BadRandomsCase{"-0.25", {}, "value 1 '-0.25' is outside [0, 1)"},
        BadRandomsCase{"nan", {}, "value 1 'nan' is outside [0, 1)"},
        BadRandomsCase{"0.5 1e400", {}, "value 2 '1e400' is outside [0, 1)"},
        BadRandomsCase{"0.5 " + std::string(5000, '7'), {}, "value 2 '777777777777777777777777...' is outside"},
        // Rounds up to 1.0 in single precision.
        BadRandomsCase{"0.99999999", {}, "value 1 '0.99999999' is outside [0, 1)"},
        BadRandomsCase{std::string("0.5\0\x01\x02", 6), {}, "value 1 '0.5\?\?\?' is not a number"},
        BadRandomsCase{"", {}, "ran out of random values after 0 draws, in frame 1"},
        BadRandomsCase{"0.65 0.5 0 0.5",
                       {"--frames", "2"},
                       "ran out of random values after 4 draws, in frame 2"},
        BadRandomsCase{"0 0 0", {}, "ran out of random values after 3 draws, in frame 1"}));

TEST(CorvalenFramePngTest, SavesTheLastFrameAtTheGivenSize)
{
    const std::string path = ::testing::TempDir() + "corvalen-frame-test.png";
    const auto result = runProcess(kTool, {"--png", path, "--weather", "clear", "--time", "night",
                                           "--size", "300x120"});
    // With ASSERT, a failed run ends the test before the image is loaded.
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const QImage image(QString::fromStdString(path));
    // The file is removed right after loading, before the checks that can end the test.
    std::remove(path.c_str());
    ASSERT_EQ(image.size(), QSize(300, 120));
    EXPECT_EQ(image.pixel(5, 100), qRgb(0, 0, 0));
    // The moon at (240, 60), radius 30, its shadow 15 to the right.
    EXPECT_EQ(image.pixel(220, 60), qRgb(255, 255, 128));
    EXPECT_EQ(image.pixel(250, 60), qRgb(0, 0, 0));
}

TEST(CorvalenFramePngTest, RefusesAPictureWithoutPixelsOrAPlaceToWrite)
{
    const auto empty = runProcess(kTool, {"--png", "/tmp/x.png", "--size", "0x10"});
    // A picture with no pixels is a bad argument, status 2.
    EXPECT_EQ(empty.exitStatus, 2);
    EXPECT_NE(empty.err.find("--png needs a size from 1x1"), std::string::npos) << empty.err;

    const auto nowhere = runProcess(kTool, {"--png", "/nonexistent/dir/x.png"});
    // A file that cannot be written is a run failure, status 1, not the argument error's 2.
    EXPECT_EQ(nowhere.exitStatus, 1);
    EXPECT_NE(nowhere.err.find("cannot write '/nonexistent/dir/x.png'"), std::string::npos)
        << nowhere.err;
}

TEST(CorvalenFrameTest, ADirectoryIsNoRandomsFile)
{
    // The directory exists, so the message must say it is a directory rather than just unreadable.
    const auto result = runProcess(kTool, {"--trace", "--randoms", "/tmp"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("cannot read '/tmp': it is a directory"), std::string::npos)
        << result.err;
}

TEST_F(RandomsFileFixture, AHugeFileOfGoodValuesIsRead)
{
    // 200000 values cover the 2 scene draws plus 150 frames of 1212 draws each, 181802 in all.
    std::string values;
    for (int i = 0; i < 200000; ++i)
        values += "0.25\n";
    const auto file = write(values);
    const auto result = runProcess(kTool, {"--trace", "--randoms", file, "--weather", "cloudy",
                                           "--time", "day", "--frames", "150"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(countLines(result.out, "Frame "), 150);  // 150 x 1212 draws fit
}

TEST(CorvalenFrameTest, AMissingRandomsFileIsNamed)
{
    const auto result = runProcess(kTool, {"--trace", "--randoms", "/nonexistent/randoms.txt"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("cannot read '/nonexistent/randoms.txt'"), std::string::npos);
    // A file that cannot be read stops the run before any frame is printed.
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace corvalen::testing
