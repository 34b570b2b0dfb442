// corvalen-frame: paints scenes with the program's own painters, without a
// window, and prints every drawing call or saves the last frame as a picture.
#include "frame_options.h"
#include "frame_recording.h"
#include "paint_frame.h"
#include "record_frame.h"
#include "png_export.h"
#include "random_source.h"
#include "randoms_file.h"
#include "scripted_random_source.h"
#include "sun_time.h"
#include "trace_writer.h"
#include "zone_place.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Status 2 is returned for every rejection of what the user gave: bad options, a PNG size out of
// range, a randoms file with an error, no place found for the time zone, or scripted random values
// running out.
constexpr int kBadInput = 2;
constexpr int kFailed = 1;

int complain(const std::string& message)
{
    std::fprintf(stderr, "corvalen-frame: %s\n", message.c_str());
    return kBadInput;
}

// A failure after the input was read: status 1.
int fail(const std::string& message)
{
    std::fprintf(stderr, "corvalen-frame: %s\n", message.c_str());
    return kFailed;
}

// True only when every byte went out; on a short write the callers stop with status 1.
bool writeOut(const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace corvalen;

    // Help is checked before the error, so a --help seen before a bad option still prints the help
    // and exits 0.
    const ParsedOptions parsed = parseFrameOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.options.help) {
        std::printf("%s\n", frameHelp().c_str());
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "corvalen-frame: %s\n%s\n", parsed.error.c_str(),
                     frameUsage().c_str());
        return kBadInput;
    }
    const FrameOptions& options = parsed.options;
    // The limit applies to the picture in pixels, so each side is multiplied by the scale: --size
    // 209x200 --scale 2 makes 418x400. A side of 0 passes the option parser, so this check is what
    // keeps empty pictures out, and it runs only when a PNG is asked for.
    if (options.pngPath &&
        !(options.width >= 1 && options.height >= 1 &&
          options.width * options.scale <= kMaxPictureSide &&
          options.height * options.scale <= kMaxPictureSide))
        return complain("--png needs a size from 1x1 to " + std::to_string(kMaxPictureSide) + "x" +
                        std::to_string(kMaxPictureSide) + " pixels, the scale included");

    // The sun's time of day at the instant and place asked for.
    std::optional<TimeOfDay> sunTime;
    // The place is --location if given, or else the place of the TZ zone; if neither yields one,
    // the tool stops with status 2.
    if (options.followSun) {
        std::optional<GeoPlace> place = options.location;
        if (!place) {
            const ZonePlace zone = placeOfSystemZone(std::getenv("TZ"), ZoneFiles{});
            if (!zone.place)
                return complain(zone.error);
            place = zone.place;
        }
        // Without --at, the current system time is rounded down to whole seconds.
        const WallTime at = options.at ? *options.at
                                       : std::chrono::floor<std::chrono::seconds>(
                                             std::chrono::system_clock::now());
        sunTime = sunTimeOfDay(*place, at);
    }

    std::unique_ptr<RandomSource> random;
    // A randoms file replays its values in order. Otherwise the generator is seeded from --seed,
    // which repeats the same frames on each run, or from the clock.
    if (options.randomsPath) {
        RandomsFile file = readRandomsFile(*options.randomsPath);
        if (!file.error.empty())
            return complain(file.error);
        random = std::make_unique<ScriptedRandomSource>(std::move(file.values));
    } else {
        auto generator = std::make_unique<DefaultRandomSource>();
        if (options.seed)
            generator->seed(*options.seed);
        else
            generator->seedFromClock();
        random = std::move(generator);
    }

    std::string out;
    auto frame = std::make_unique<FrameRecording>();
    long long done = -1;  // -1 while the scene is being picked
    try {
        SceneState state;
        // Unless both --weather and --time are given, the scene is picked at random first and the
        // given options then override it. --time sun leaves options.time empty, so it always comes
        // through here and overrides the time.
        if (!options.weather || !options.time) {
            PickRandomScene(state, *random);
            if (options.weather)
                state.setWeather(*options.weather);
            if (options.time)
                state.setTimeOfDay(*options.time);
            if (sunTime)
                state.setTimeOfDay(*sunTime);
            // Weather and time are printed as their enum's integer values.
            const std::string scene = "Scene " + std::to_string(static_cast<int>(state.weather)) +
                                      " " + std::to_string(static_cast<int>(state.timeOfDay)) +
                                      "\n";
            // A picture on standard output leaves the line to standard error.
            if (options.pngPath == "-")
                std::fputs(scene.c_str(), stderr);
            else if (!writeOut(scene))
                return fail("cannot write the trace");
        } else {
            state.setWeather(*options.weather);
            state.setTimeOfDay(*options.time);
        }

        // Every frame is recorded into the same FrameRecording, and savePng later reads that
        // object.
        for (done = 0; done < options.frames; ++done) {
            RecordFrame(*frame, options.width, options.height, state, *frame, *random);
            if (!options.trace)
                continue;
            // Each frame's trace is written as soon as it is made, so the buffer holds one frame
            // at a time and a write error stops the run at that frame.
            out += "Frame " + std::to_string(done + 1) + "\n";
            appendTrace(*frame, out);
            if (!writeOut(out))
                return fail("cannot write the trace");
            out.clear();
        }
    } catch (const RandomsExhausted& exhausted) {
        // The message says where the values ran out: while picking the scene when done is still
        // -1, or else in frame done+1.
        return complain(*options.randomsPath + ": ran out of random values after " +
                        std::to_string(exhausted.draws()) + " draws, " +
                        (done < 0 ? std::string("while picking the scene")
                                  : "in frame " + std::to_string(done + 1)));
    }
    // The flush reports buffered write errors with status 1 and sends out the trace before the
    // picture is written.
    if (std::fflush(stdout) != 0)
        return fail("cannot write the trace");

    if (options.pngPath) {
        // An empty message means success. The path is passed unchanged, including "-".
        const std::string error = savePng(*frame, *options.pngPath, options.scale);
        if (!error.empty())
            return fail(error);
    }
    return 0;
}
