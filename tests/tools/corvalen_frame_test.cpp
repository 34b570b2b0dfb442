// The command-line tool: its trace, and a clear message with status 2 for
// every bad input.
#include "narrow_float.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace corvalen::testing {
namespace {

// The process outcome split into exit code and the two output streams.
struct ToolResult {
    int exitStatus = -1;  // -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

// Runs the tool to its end with no input, capturing what it prints.
ToolResult runTool(const std::vector<std::string>& args)
{
    // The null input device gives the tool end-of-file at once. waitForFinished(-1) has no
    // timeout, so a tool that hangs also hangs the test.
    QStringList arguments;
    for (const std::string& arg : args)
        arguments << QString::fromStdString(arg);
    QProcess tool;
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(CORVALEN_FRAME_PATH, arguments);
    tool.waitForFinished(-1);
    ToolResult result;
    // A crash or a failure to start leaves exitStatus at -1.
    if (tool.exitStatus() == QProcess::NormalExit && tool.error() != QProcess::FailedToStart)
        result.exitStatus = tool.exitCode();
    result.out = tool.readAllStandardOutput().toStdString();
    result.err = tool.readAllStandardError().toStdString();
    return result;
}

// Counts the prefix only at the start of the text or right after a newline; in "Frame 1\nx Frame
// 2\nFrame 3" it finds 2.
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

// Gives each test its own randoms file, named after the test and removed in TearDown.
class RandomsFileFixture : public ::testing::Test {
protected:
    std::string write(const std::string& contents)
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterised test names look like "Case/3", so the slash is replaced to keep the name
        // one path component.
        std::replace(name.begin(), name.end(), '/', '-');
        path_ = ::testing::TempDir() + "corvalen-randoms-" + name;
        // Written in binary so bytes reach the tool exactly, NUL bytes included.
        std::ofstream(path_, std::ios::binary) << contents;
        return path_;
    }
    void TearDown() override { std::remove(path_.c_str()); }

private:
    std::string path_;
};

// The scene is given in full, so no Scene line is printed and the two frames trace identically.
TEST(CorvalenFrameTest, TracesAFixedSceneExactly)
{
    const auto result = runTool({"--trace", "--weather", "clear", "--time", "evening", "--size",
                                 "209x200", "--frames", "2"});
    EXPECT_EQ(result.exitStatus, 0);
    const std::string frame =
        "Interval 10\nCls\nBackColor 33023\nFillStyle 0\n"
        "FillColor 49407\nCircle 94.05 198.55 20.9 33023\n";
    EXPECT_EQ(result.out, "Frame 1\n" + frame + "Frame 2\n" + frame);
    EXPECT_EQ(result.err, "");
}

TEST_F(RandomsFileFixture, PicksTheSceneFromTheStreamAndLetsAnOptionOverrideHalf)
{
    // 0.65 picks the storm, 0.9 the night drawn as 4; the override keeps the
    // storm but shows evening, and the Scene line tells what is drawn. Then the storm: no meteors,
    // a flame at x = floor(0.5 * 10.5) = 5 on the bottom edge 7.25.
    const auto file = write("0.65 0.9\n0.01\t0.5");
    const auto result =
        runTool({"--trace", "--randoms", file, "--time", "2", "--size", "10.5x7.25"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out,
              "Scene 3 2\nFrame 1\nInterval 10\nCls\nBackColor 33023\nFillStyle 0\n"
              "FillColor 49407\nCircle 4.725 9.975 1.05 33023\n"
              "Line 5 7.25 -5 2.25 255\nLine 5 7.25 15 2.25 255\n"
              "Line 5 7.25 1 -4.75 255\nLine 5 7.25 9 -4.75 255\n");
}

// Two runs with seed 7 must match line for line; the scene is picked, so one Scene line precedes
// the three frames.
TEST(CorvalenFrameTest, TheSameSeedGivesTheSameFrames)
{
    const std::vector<std::string> args = {"--trace", "--seed", "7", "--frames", "3"};
    const auto first = runTool(args);
    const auto second = runTool(args);
    EXPECT_EQ(first.exitStatus, 0);
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(countLines(first.out, "Frame "), 3);
    EXPECT_EQ(countLines(first.out, "Scene "), 1);
}

struct BadArgumentsCase {
    std::vector<std::string> args;
    std::string message;
};

class BadArgumentsTest : public ::testing::TestWithParam<BadArgumentsCase> {};

// Every bad argument gives status 2, nothing on standard output, and the usage on standard error.
// The message is matched as a substring, so a case can name just its start.
TEST_P(BadArgumentsTest, SaysWhatIsWrongAndExitsWithTwo)
{
    const auto result = runTool(GetParam().args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("usage: corvalen-frame"), std::string::npos);
}

// Cases cover unknown options, missing values, out-of-range or malformed numbers and sizes,
// invalid dates and places, and options that only go with --time sun.
INSTANTIATE_TEST_SUITE_P(
    Options, BadArgumentsTest,
    ::testing::Values(
        BadArgumentsCase{{}, "say --trace or --png FILE, or both"},
        BadArgumentsCase{{"--trace", "--png", "-"}, "cannot both write to standard output"},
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
        // Beyond float's range: refused before it is narrowed.
        BadArgumentsCase{{"--trace", "--size", std::string(40, '9') + "x4"}, "--size '9999"},
        BadArgumentsCase{{"--trace", "--size", "4x" + std::string(40, '9')}, "--size '4x9999"},
        BadArgumentsCase{{"--trace", "--weather", "rainy"}, "--weather 'rainy'"},
        BadArgumentsCase{{"--trace", "--time", "Dawn"}, "--time 'Dawn' is not one of day, night"},
        BadArgumentsCase{{"--trace", "--scale", "0"}, "--scale '0' is not a whole number from 1 to 8"},
        BadArgumentsCase{{"--trace", "--scale", "9"}, "--scale '9'"},
        BadArgumentsCase{{"--trace", "--scale", "1.5"}, "--scale '1.5'"},
        BadArgumentsCase{{"--trace", "--frames", "0"}, "--frames '0'"},
        BadArgumentsCase{{"--trace", "--frames", "3x"}, "--frames '3x'"},
        BadArgumentsCase{{"--trace", "--frames", "99999999999999999999"}, "--frames"},
        BadArgumentsCase{{"--trace", "--seed", "-4"}, "--seed '-4'"},
        BadArgumentsCase{{"--trace", "--seed"}, "--seed needs a value"},
        BadArgumentsCase{{"--trace", "--seed", "1", "--randoms", "x"}, "cannot be used together"},
        BadArgumentsCase{{"--trace", "--time", "sun", "--at", "2026-06-21T19:30:00"},
                         "--at '2026-06-21T19:30:00' is not an ISO 8601 date and time"},
        BadArgumentsCase{{"--trace", "--time", "sun", "--at", "yesterday"}, "--at 'yesterday'"},
        BadArgumentsCase{{"--trace", "--time", "sun", "--at", "2026-02-30T00:00:00Z"},
                         "names no day"},
        BadArgumentsCase{{"--trace", "--time", "sun", "--at", "1850-01-01T00:00:00Z"},
                         "outside the years 1900 to 2100"},
        BadArgumentsCase{{"--trace", "--time", "sun", "--location", "48.86"},
                         "--location '48.86' is not LAT,LON"},
        BadArgumentsCase{{"--trace", "--time", "sun", "--location", "-90.1,0"}, "the latitude"},
        BadArgumentsCase{{"--trace", "--time", "sun", "--location", "0,-180.5"}, "the longitude"},
        BadArgumentsCase{{"--trace", "--location", "1,2"}, "--location goes with --time sun"},
        BadArgumentsCase{{"--trace", "--time", "day", "--at", "2026-06-21T19:30:00Z"},
                         "--at goes with --time sun"}));

struct SunSceneCase {
    const char* at;
    const char* scene;  // the line, weather 2 (clear) given
};

class SunSceneTest : public ::testing::TestWithParam<SunSceneCase> {};

// The first line must name the expected scene; the rest must equal the trace of a run given that
// time directly, which prints no Scene line.
TEST_P(SunSceneTest, TheSunGivesTheTimeOfDayAtThatInstant)
{
    // Paris, 21 June 2026 (the ephemeris's crossings 19:29:09 and 20:40:32
    // UTC, PyEphem): minutes either side, in UTC and in local time.
    const auto result = runTool({"--trace", "--weather", "clear", "--time", "sun", "--location",
                                 "48.8566,2.3522", "--at", GetParam().at});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), GetParam().scene);
    // The picture is the one that time of day draws.
    const std::string time(1, GetParam().scene[8]);
    const auto plain = runTool({"--trace", "--weather", "clear", "--time", time});
    EXPECT_EQ(result.out.substr(result.out.find('\n') + 1), plain.out);
}

// In UTC the instants are 19:26, 19:32, 20:37, 20:44 and 22:00 on the 21st. That gives day (0)
// before the first crossing, evening (2) between the crossings, and night (1) after the second.
INSTANTIATE_TEST_SUITE_P(Paris, SunSceneTest,
                         ::testing::Values(SunSceneCase{"2026-06-21T19:26:00Z", "Scene 2 0"},
                                           SunSceneCase{"2026-06-21T21:32:00+02:00", "Scene 2 2"},
                                           SunSceneCase{"2026-06-21T20:37:00Z", "Scene 2 2"},
                                           SunSceneCase{"2026-06-21T20:44:00Z", "Scene 2 1"},
                                           SunSceneCase{"2026-06-22T03:00:00+05:00",
                                                        "Scene 2 1"}));

// TZ reaches the child through the inherited environment and is unset straight after the run; the
// whole standard error is checked exactly.
TEST(SunSceneTest, AZoneWithoutAPlaceAsksForLocation)
{
    qputenv("TZ", "UTC");
    const auto result = runTool({"--trace", "--time", "sun"});
    qunsetenv("TZ");
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "corvalen-frame: --time sun needs a place, and the time zone 'UTC' has none in the "
              "time zone table: give --location LAT,LON\n");
}

TEST(SunSceneTest, TheZonesPlaceStandsInForLocation)
{
    // Europe/Paris's place in tzdata's table is 48.87 N 2.33 E: at 19:35 UTC
    // on 21 June the sun there is below 3 degrees.
    qputenv("TZ", "Europe/Paris");
    const auto result = runTool({"--trace", "--weather", "clear", "--time", "sun", "--at",
                                 "2026-06-21T19:35:00Z"});
    qunsetenv("TZ");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // rfind from position 0 returning 0 means the output starts with that line.
    EXPECT_EQ(result.out.rfind("Scene 2 2\n", 0), 0u);
}

struct BadRandomsCase {
    std::string contents;
    std::vector<std::string> extraArgs;
    std::string message;
};

// Combines the per-test file with a parameter.
class BadRandomsTest : public RandomsFileFixture,
                       public ::testing::WithParamInterface<BadRandomsCase> {};

// Each bad file gives status 2 and exactly one error line. If a frame was printed, it is complete,
// and there is never a second frame.
TEST_P(BadRandomsTest, SaysWhichValueOrDrawAndPrintsNoPartialFrame)
{
    const auto file = write(GetParam().contents);
    std::vector<std::string> args = {"--trace", "--randoms", file};
    args.insert(args.end(), GetParam().extraArgs.begin(), GetParam().extraArgs.end());
    const auto result = runTool(args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(countLines(result.err, "corvalen-frame: "), 1);
    // Running out is placed either in the pick or in a frame, never both.
    if (result.err.find("ran out") != std::string::npos) {
        // EXPECT_NE of the two bools requires exactly one of the two places to be named.
        EXPECT_NE(result.err.find("while picking") != std::string::npos,
                  result.err.find("in frame") != std::string::npos)
            << result.err;
    }
    // Whatever was printed ends with a whole frame.
    EXPECT_TRUE(result.out.empty() || result.out.ends_with("\n")) << result.out;
    EXPECT_EQ(result.out.find("Frame 2"), std::string::npos);
}

// Values are numbered from 1 and quoted as given. A long value is cut short with "...", and the
// non-printing bytes of the NUL case show as '?'. Running out counts the draws made: "0.65" gives
// one draw before the scene is picked, and "0 0 0" gives three draws into frame 1.
INSTANTIATE_TEST_SUITE_P(
    Files, BadRandomsTest,
    ::testing::Values(
        BadRandomsCase{"0.5 abc 0.1", {}, "value 2 'abc' is not a number"},
        BadRandomsCase{"0.5 1", {}, "value 2 '1' is outside [0, 1)"},
        BadRandomsCase{"-0.25", {}, "value 1 '-0.25' is outside [0, 1)"},
        BadRandomsCase{"nan", {}, "value 1 'nan' is outside [0, 1)"},
        BadRandomsCase{"0.5 1e400", {}, "value 2 '1e400' is outside [0, 1)"},
        BadRandomsCase{"0.5 1e300", {}, "value 2 '1e300' is outside [0, 1)"},
        BadRandomsCase{"-1e300", {}, "value 1 '-1e300' is outside [0, 1)"},
        BadRandomsCase{"0.5 " + std::string(5000, '7'),
                       {},
                       "value 2 '777777777777777777777777...' is outside"},
        // Rounds up to 1.0 in single precision.
        BadRandomsCase{"0.99999999", {}, "value 1 '0.99999999' is outside [0, 1)"},
        BadRandomsCase{std::string("0.5\0\x01\x02", 6), {}, "value 1 '0.5\?\?\?' is not a number"},
        BadRandomsCase{"", {}, "ran out of random values after 0 draws, while picking the scene"},
        BadRandomsCase{
            "0.65", {}, "ran out of random values after 1 draws, while picking the scene"},
        BadRandomsCase{"", {"--weather", "rain", "--time", "day"}, "after 0 draws, in frame 1"},
        BadRandomsCase{"0.65 0.5 0 0.5",
                       {"--frames", "2"},
                       "ran out of random values after 4 draws, in frame 2"},
        BadRandomsCase{"0 0 0", {}, "ran out of random values after 3 draws, in frame 1"}));

// Only the picture is written: standard output stays empty because the scene was given.
TEST(CorvalenFramePngTest, SavesTheLastFrameAtTheGivenSize)
{
    const std::string path = ::testing::TempDir() + "corvalen-frame-test.png";
    const auto result =
        runTool({"--png", path, "--weather", "clear", "--time", "night", "--size", "300x120"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "");  // the scene was given, not picked
    const QImage image(QString::fromStdString(path));
    // Removed before the size assertion, so a failing run leaves no file behind.
    std::remove(path.c_str());
    ASSERT_EQ(image.size(), QSize(300, 120));
    EXPECT_EQ(image.pixel(5, 100), qRgb(0, 0, 0));
    // The moon at (240, 60), radius 30, its shadow 15 to the right.
    EXPECT_EQ(image.pixel(220, 60), qRgb(255, 255, 128));
    EXPECT_EQ(image.pixel(250, 60), qRgb(0, 0, 0));
}

// Scale 2 doubles every pixel coordinate: the 300x120 picture becomes 600x240, and (220, 60)
// becomes (440, 120).
TEST(CorvalenFramePngTest, AScaledPictureHasItsPixelsAndTheSameLayout)
{
    const std::string path = ::testing::TempDir() + "corvalen-frame-scaled.png";
    const auto result = runTool({"--png", path, "--weather", "clear", "--time", "night",
                                 "--size", "300x120", "--scale", "2"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const QImage image(QString::fromStdString(path));
    std::remove(path.c_str());
    ASSERT_EQ(image.size(), QSize(600, 240));
    // The moon at (240, 60) units, radius 30: twice as far in pixels.
    EXPECT_EQ(image.pixel(440, 120), qRgb(255, 255, 128));
    EXPECT_EQ(image.pixel(500, 120), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 200), qRgb(0, 0, 0));
    // Past what a picture may hold once scaled.
    const auto tooLarge =
        runTool({"--png", path, "--size", "9000x10", "--scale", "2"});
    EXPECT_EQ(tooLarge.exitStatus, 2) << tooLarge.err;
    EXPECT_NE(tooLarge.err.find("the scale included"), std::string::npos) << tooLarge.err;
}

// With --png alone, the picked scene's Scene line is the only thing printed, the same line the
// trace starts with.
TEST(CorvalenFramePngTest, APickedSceneIsNamedWithoutATrace)
{
    const std::string path = ::testing::TempDir() + "corvalen-frame-picked.png";
    const auto traced = runTool({"--trace", "--seed", "11"});
    const auto pictured = runTool({"--png", path, "--seed", "11"});
    std::remove(path.c_str());
    ASSERT_EQ(pictured.exitStatus, 0) << pictured.err;
    ASSERT_EQ(countLines(traced.out, "Scene "), 1);
    EXPECT_EQ(pictured.out, traced.out.substr(0, traced.out.find('\n') + 1));
}

// The picture sent to "-" must decode to the same image as the one written to a file with the same
// options.
TEST(CorvalenFramePngTest, WritesThePictureToStandardOutput)
{
    const std::string path = ::testing::TempDir() + "corvalen-frame-to-file.png";
    const std::vector<std::string> scene = {"--weather", "snow", "--time", "night",
                                            "--seed",    "5",    "--size", "120x90"};
    std::vector<std::string> toFile = {"--png", path};
    toFile.insert(toFile.end(), scene.begin(), scene.end());
    std::vector<std::string> toOut = {"--png", "-"};
    toOut.insert(toOut.end(), scene.begin(), scene.end());
    ASSERT_EQ(runTool(toFile).exitStatus, 0);
    const auto piped = runTool(toOut);
    const QImage expected(QString::fromStdString(path));
    std::remove(path.c_str());
    ASSERT_EQ(piped.exitStatus, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(piped.out.data()),
                                          static_cast<int>(piped.out.size()), "PNG");
    ASSERT_EQ(image.size(), QSize(120, 90));
    EXPECT_EQ(image, expected);
}

// The picture fills standard output, so the Scene line moves to standard error; a PNG stream
// starts with the bytes \x89PNG.
TEST(CorvalenFramePngTest, APickedSceneGoesToStandardErrorBesideAPictureOnStandardOutput)
{
    const auto result = runTool({"--png", "-", "--seed", "11", "--size", "8x8"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("\x89PNG"));
    EXPECT_EQ(countLines(result.err, "Scene "), 1) << result.err;
}

// A zero-sized picture is a bad input (status 2), while an unwritable path is a failure to write
// (status 1).
TEST(CorvalenFramePngTest, RefusesAPictureWithoutPixelsOrAPlaceToWrite)
{
    const auto empty = runTool({"--png", "/tmp/x.png", "--size", "0x10"});
    EXPECT_EQ(empty.exitStatus, 2);
    EXPECT_NE(empty.err.find("--png needs a size from 1x1"), std::string::npos) << empty.err;

    const auto nowhere = runTool({"--png", "/nonexistent/dir/x.png"});
    EXPECT_EQ(nowhere.exitStatus, 1);
    EXPECT_NE(nowhere.err.find("cannot write '/nonexistent/dir/x.png'"), std::string::npos)
        << nowhere.err;
}

// Each spelling against the digits: the same scene, so the same trace.
class SceneNameTest : public ::testing::TestWithParam<std::vector<std::string>> {};

// names[0] and names[1] are spellings; names[2] and names[3] are the digits they must equal, both
// runs with seed 3.
TEST_P(SceneNameTest, AnyLetterCaseNamesTheSameSceneAsItsDigits)
{
    const std::vector<std::string>& names = GetParam();
    const auto named =
        runTool({"--trace", "--seed", "3", "--weather", names[0], "--time", names[1]});
    const auto numbered =
        runTool({"--trace", "--seed", "3", "--weather", names[2], "--time", names[3]});
    ASSERT_EQ(named.exitStatus, 0) << named.err;
    EXPECT_EQ(named.out, numbered.out);
}

// Letter case is ignored: ArMaGeDdOn is weather 3 and cloudY is weather 4.
INSTANTIATE_TEST_SUITE_P(Names, SceneNameTest,
                         ::testing::Values(std::vector<std::string>{"rain", "day", "0", "0"},
                                           std::vector<std::string>{"SNOW", "NIGHT", "1", "1"},
                                           std::vector<std::string>{"Clear", "Evening", "2", "2"},
                                           std::vector<std::string>{"ArMaGeDdOn", "night", "3",
                                                                    "1"},
                                           std::vector<std::string>{"cloudY", "DAY", "4", "0"}));

// Both spellings print the usage to standard output with status 0, naming the default size and
// frame count.
TEST(CorvalenFrameTest, HelpPrintsTheUsageWithTheDefaults)
{
    for (const char* flag : {"--help", "-h"}) {
        const auto result = runTool({flag});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(
            result.out.starts_with("usage: corvalen-frame --trace|--png FILE|--trace --png FILE "))
            << result.out;
        EXPECT_NE(result.out.find("(default 209x200)"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("(default 1)"), std::string::npos) << result.out;
    }
}

// The drawn defaults are the ones --help names.
TEST(CorvalenFrameTest, WithoutOptionsOneFrameOf209x200IsDrawn)
{
    // Leaving the options out must trace exactly like spelling out their defaults.
    const auto plain = runTool({"--trace", "--seed", "9"});
    const auto spelled = runTool({"--trace", "--seed", "9", "--size", "209x200", "--frames", "1"});
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(countLines(plain.out, "Frame "), 1);
    EXPECT_EQ(plain.out, spelled.out);
}

struct NarrowCase {
    double value;
    bool fits;
};

class NarrowToFloatTest : public ::testing::TestWithParam<NarrowCase> {};

// A value that fits must equal a plain static_cast to float.
TEST_P(NarrowToFloatTest, RefusesWhatFloatCannotHold)
{
    const auto narrowed = narrowToFloat(GetParam().value);
    EXPECT_EQ(narrowed.has_value(), GetParam().fits);
    if (narrowed) {
        EXPECT_EQ(*narrowed, static_cast<float>(GetParam().value));
    }
}

// 16777216 is 2 to the 24th, exact in float; 3.5e38 lies just past float's largest finite value,
// so it and anything larger, infinity included, is refused.
INSTANTIATE_TEST_SUITE_P(Values, NarrowToFloatTest,
                         ::testing::Values(NarrowCase{0.5, true}, NarrowCase{16777216.0, true},
                                           NarrowCase{std::numeric_limits<float>::max(), true},
                                           NarrowCase{-std::numeric_limits<float>::max(), true},
                                           NarrowCase{3.5e38, false}, NarrowCase{-3.5e38, false},
                                           NarrowCase{1e300, false}, NarrowCase{1e39, false},
                                           NarrowCase{std::numeric_limits<double>::infinity(),
                                                      false}));

// A directory is refused by name, with status 2.
TEST(CorvalenFrameTest, ADirectoryIsNoRandomsFile)
{
    const auto result = runTool({"--trace", "--randoms", "/tmp"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("cannot read '/tmp': it is a directory"), std::string::npos)
        << result.err;
}

TEST_F(RandomsFileFixture, AHugeFileOfGoodValuesIsRead)
{
    std::string values;
    for (int i = 0; i < 200000; ++i)
        values += "0.25\n";
    const auto file = write(values);
    const auto result = runTool(
        {"--trace", "--randoms", file, "--weather", "cloudy", "--time", "day", "--frames", "150"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // 150 frames of 1212 draws use 181800 of the 200000 values.
    EXPECT_EQ(countLines(result.out, "Frame "), 150);  // 150 x 1212 draws fit
}

// A missing file is named in the error, and no frame is printed.
TEST(CorvalenFrameTest, AMissingRandomsFileIsNamed)
{
    const auto result = runTool({"--trace", "--randoms", "/nonexistent/randoms.txt"});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("cannot read '/nonexistent/randoms.txt'"), std::string::npos);
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace corvalen::testing

// InitGoogleTest removes gtest's flags from argc and argv before Qt sees them.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);  // QProcess watches its child through the application
    return RUN_ALL_TESTS();
}
