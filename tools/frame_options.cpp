/*
 * Turns corvalen-frame's arguments into a FrameOptions, stopping at the first problem with a
 * message, and builds the usage and help texts. parseFrameOptions walks the arguments in order and
 * hands each value to its parser: parseSize, parseWhole, the weather and time name lookups, or the
 * location and instant parsers. Only after the loop does it check the rules that link options
 * together. The help reads its defaults from a default-built FrameOptions, and the option lists
 * come from the same name tables that the parsers search.
 */
#include "frame_options.h"

#include "narrow_float.h"
#include "plain_decimal.h"
#include "scene_names.h"

#include <charconv>
#include <string_view>

namespace corvalen {

namespace {

// Digits with at most one decimal point; no sign, exponent or spaces.
std::optional<float> parseSide(std::string_view text)
{
    // parseUnsignedDecimal checks the digits. The side is then rejected if narrowToFloat yields
    // nothing or the value is above kMaxSide, and the negated <= also rejects NaN.
    const std::optional<double> value = parseUnsignedDecimal(text);
    if (!value)
        return std::nullopt;
    const auto side = narrowToFloat(*value);
    if (!side || !(*side <= kMaxSide))
        return std::nullopt;
    return side;
}

// Signs are refused before from_chars is called, because it would accept a leading '-' for signed
// types. The whole text must be read and must fit Number: '12x' stops at 'x' and fails, and a
// value out of range sets ec.
template <typename Number>
std::optional<Number> parseWhole(const std::string& text)
{
    Number value{};
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<WeatherKind> parseWeather(const std::string& text)
{
    // The names accepted here come from the same tables that frameUsage and the error messages
    // list, so the words accepted and the words shown stay in step.
    return valueNamed(kWeatherNames, kWeatherKinds, text);
}

std::optional<TimeOfDay> parseTime(const std::string& text)
{
    return valueNamed(kTimeNames, kTimesOfDay, text);
}

std::optional<std::pair<float, float>> parseSize(const std::string& text)
{
    // The first 'x' splits the sides, so '209x200' gives 209 and 200; any later 'x' falls into the
    // height text, where parseSide refuses it.
    const auto cross = text.find('x');
    if (cross == std::string::npos)
        return std::nullopt;
    const std::string_view all(text);
    const auto width = parseSide(all.substr(0, cross));
    const auto height = parseSide(all.substr(cross + 1));
    if (!width || !height)
        return std::nullopt;
    return std::pair{*width, *height};
}

std::string frameUsage()
{
    return "usage: corvalen-frame --trace|--png FILE|--trace --png FILE [--weather " +
           namesOf(kWeatherNames, kWeatherKinds, "|") + "] [--time " +
           namesOf(kTimeNames, kTimesOfDay, "|") + "|" + std::string(kSunName) +
           " [--location LAT,LON] [--at INSTANT]] [--size WxH] [--scale N] [--frames N] [--seed S "
           "| --randoms FILE]";
}

std::string frameHelp()
{
    const FrameOptions defaults;
    // Defaults are cast to whole numbers for display, so a fractional default would show
    // truncated.
    auto number = [](float side) { return std::to_string(static_cast<long long>(side)); };
    return frameUsage() +
           "\n"
           "  --trace         print every drawing call of each frame, after a line 'Frame k'\n"
           "  --png FILE      save the last frame as a PNG picture; - for standard output\n"
           "  --weather W     the weather, in any letter case (default: picked at random)\n"
           "  --time T        the time of day, in any letter case (default: picked at random);\n"
           "                  sun: the one the sun gives at --location at --at\n"
           "  --location LAT,LON  where the sun is seen, in decimal degrees, north and east\n"
           "                  positive (default: the place of the system's time zone)\n"
           "  --at INSTANT    when, in ISO 8601 with Z or an offset, like\n"
           "                  2026-06-21T19:30:00+02:00 (default: now)\n"
           "  --size WxH      the frame's size (default " +
           number(defaults.width) + "x" + number(defaults.height) +
           ")\n"
           "  --scale N       the picture's pixels per unit of the size, 1 to " +
           std::to_string(kMaxScale) +
           ", as the program draws on a screen\n"
           "                  of that scale (default 1)\n"
           "  --frames N      how many frames to make (default " +
           std::to_string(defaults.frames) +
           ")\n"
           "  --seed S        the random source's seed (default: from the clock)\n"
           "  --randoms FILE  take the random values, each in [0, 1), from FILE in order\n"
           "Either --trace or --png or both. Leaving out --weather or --time picks the scene\n"
           "as the program does at start-up and prints it first as 'Scene <weather> <time>',\n"
           "as does --time sun.";
}

ParsedOptions parseFrameOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    FrameOptions& o = parsed.options;
    // The options read so far are returned along with the message, so main can still see a --help
    // that came before the error.
    auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (name == "--trace") {
            o.trace = true;
            continue;
        }
        // Every other option takes the next argument as its value, even one that starts with '--',
        // so '--png --trace' names a file called --trace.
        const bool takesValue = name == "--png" || name == "--weather" || name == "--time" ||
                                name == "--size" || name == "--scale" || name == "--frames" ||
                                name == "--seed" || name == "--randoms" ||
                                name == "--location" || name == "--at";
        if (!takesValue)
            return fail("unknown option '" + name + "'");
        if (i + 1 == args.size())
            return fail(name + " needs a value");
        const std::string& value = args[++i];

        // A repeated option is allowed: each later value replaces the earlier one.
        if (name == "--png") {
            if (value.empty())
                return fail("--png needs a file name");
            o.pngPath = value;
        } else if (name == "--weather") {
            o.weather = parseWeather(value);
            if (!o.weather)
                return fail("--weather '" + value + "' is not one of " +
                            namesOf(kWeatherNames, kWeatherKinds, ", "));
        } else if (name == "--time") {
            // The last --time decides: sun clears any earlier named time, and a named time turns
            // following the sun off.
            o.followSun = isSunName(value);
            o.time = o.followSun ? std::nullopt : parseTime(value);
            if (!o.time && !o.followSun)
                return fail("--time '" + value + "' is not one of " +
                            namesOf(kTimeNames, kTimesOfDay, ", ") + " or " +
                            std::string(kSunName));
        } else if (name == "--location") {
            ParsedPlace place = parseLocation(value);
            if (!place.place)
                return fail(place.error);
            o.location = place.place;
        } else if (name == "--at") {
            ParsedInstant instant = parseInstant(value, "--at");
            if (!instant.instant)
                return fail(instant.error);
            o.at = instant.instant;
        } else if (name == "--size") {
            const auto size = parseSize(value);
            if (!size)
                return fail("--size '" + value +
                            "' is not WxH with numbers from 0 to 16777216, like 209x200");
            o.width = size->first;
            o.height = size->second;
        } else if (name == "--scale") {
            // Values that do not fit an int already fail inside parseWhole, before the range test.
            const auto scale = parseWhole<int>(value);
            if (!scale || *scale < 1 || *scale > kMaxScale)
                return fail("--scale '" + value + "' is not a whole number from 1 to " +
                            std::to_string(kMaxScale));
            o.scale = *scale;
        } else if (name == "--frames") {
            // Frames are bounded only from below; the upper bound is that of long long.
            const auto frames = parseWhole<long long>(value);
            if (!frames || *frames < 1)
                return fail("--frames '" + value + "' is not a whole number of at least 1");
            o.frames = *frames;
        } else if (name == "--seed") {
            // Any unsigned 64-bit value, 0 included, is a seed. A set optional is what marks a
            // seed as given.
            o.seed = parseWhole<std::uint64_t>(value);
            if (!o.seed)
                return fail("--seed '" + value + "' is not a whole number from 0 to 2^64-1");
        } else if (name == "--randoms") {
            // The file is only named here; main reads it and reports its errors.
            o.randomsPath = value;
        }
    }

    // With --help, the rules that link options are skipped, so help works even on a command line
    // that is otherwise incomplete.
    if (o.help)
        return parsed;
    // --location and --at matter only with --time sun; when both are given, the message names
    // --location.
    if ((o.location || o.at) && !o.followSun)
        return fail(std::string(o.location ? "--location" : "--at") + " goes with --time sun");
    if (o.seed && o.randomsPath)
        return fail("--seed and --randoms cannot be used together");
    if (!o.trace && !o.pngPath)
        return fail("say --trace or --png FILE, or both");
    // "-" sends the PNG to standard output, which the trace also writes to.
    if (o.trace && o.pngPath == "-")
        return fail("--trace and --png - cannot both write to standard output");
    return parsed;
}

}  // namespace corvalen
