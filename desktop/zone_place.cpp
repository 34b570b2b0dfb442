/*
 * Finds the system's time zone name and then the coordinates tzdata's tables list for it.
 * systemZoneName tries TZ, then the target of the localtime link, then the first line of the
 * timezone file, accepting a candidate only when it is a relative name of a regular file under the
 * zoneinfo folder. zonePlace scans zone1970.tab and then zone.tab for a line whose third
 * tab-separated field is the zone and converts its coordinates to degrees. placeOfSystemZone joins
 * both and turns either failure into a message asking for --location.
 */
#include "zone_place.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace corvalen {

namespace {

// The zone's name from a path into the zone folder (or a link's target,
// which may be relative, as "../usr/share/zoneinfo/Europe/Paris").
std::optional<std::string> zoneOfPath(std::string_view path, const ZoneFiles& files)
{
    // The folder's last component and a slash, as "zoneinfo/"; it is looked for anywhere in the
    // path, so absolute paths and relative link targets both work.
    const std::string folder = std::filesystem::path(files.zoneinfo).filename().string() + "/";
    // The last occurrence wins: ".../zoneinfo/Europe/Paris" gives "Europe/Paris"; a path ending in
    // "zoneinfo/" itself gives nothing.
    const auto at = path.rfind(folder);
    if (at == std::string_view::npos || at + folder.size() == path.size())
        return std::nullopt;
    return std::string(path.substr(at + folder.size()));
}

bool isZoneName(std::string_view name, const ZoneFiles& files)
{
    // A name, never a way out of the zone folder.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos)
        return false;
    // The error_code form turns a missing or unreadable file into false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(files.zoneinfo) / name, error);
}

// One coordinate of the table: a sign then DDMM or DDMMSS (DDDMM, DDDMMSS for
// a longitude).
std::optional<double> tableDegrees(std::string_view text, std::size_t degreeDigits)
{
    // Only 5 or 7 characters pass for a latitude, 6 or 8 for a longitude.
    if (text.size() != 1 + degreeDigits + 2 && text.size() != 1 + degreeDigits + 4)
        return std::nullopt;
    if (text.front() != '+' && text.front() != '-')
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    std::size_t at = 1;
    // Fills degrees, minutes and seconds in turn; the loop stops at the text's end, so a DDMM form
    // leaves seconds at 0.
    for (std::size_t part = 0; at < text.size(); ++part) {
        const std::size_t count = part == 0 ? degreeDigits : 2;
        for (std::size_t i = 0; i < count; ++i, ++at) {
            if (text[at] < '0' || text[at] > '9')
                return std::nullopt;
            parts[part] = parts[part] * 10 + (text[at] - '0');
        }
    }
    // "+4852" gives 48 + 52/60 = 48.867; "+00220" gives 2 + 20/60 = 2.333.
    const double degrees = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    return text.front() == '-' ? -degrees : degrees;
}

std::optional<GeoPlace> tableCoordinates(std::string_view text)
{
    // "+4852+00220": the longitude starts at the second sign.
    const auto split = text.find_first_of("+-", 1);
    // Searching from index 1 skips the latitude's own sign; no second sign means no place.
    if (split == std::string_view::npos)
        return std::nullopt;
    const auto latitude = tableDegrees(text.substr(0, split), 2);
    const auto longitude = tableDegrees(text.substr(split), 3);
    // Digits can still name an impossible place, as "+9900", which the range check rejects.
    if (!latitude || !longitude || *latitude < -90 || *latitude > 90 || *longitude < -180 ||
        *longitude > 180)
        return std::nullopt;
    return GeoPlace{*latitude, *longitude};
}

std::optional<GeoPlace> placeInTable(const std::string& path, std::string_view zone)
{
    // A table that cannot be opened reads no lines and gives nothing.
    std::ifstream table(path);
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        // country codes, coordinates, zone, comments: separated by tabs
        std::istringstream fields(line);
        std::string codes, coordinates, name;
        // Lines with fewer than three fields are skipped; a fourth field is never read.
        if (!std::getline(fields, codes, '\t') || !std::getline(fields, coordinates, '\t') ||
            !std::getline(fields, name, '\t'))
            continue;
        // The first matching line decides: bad coordinates there give nothing, without looking
        // further.
        if (name == zone)
            return tableCoordinates(coordinates);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> systemZoneName(const char* tz, const ZoneFiles& files)
{
    // A null or empty TZ goes straight to the files.
    if (tz && *tz) {
        std::string_view given = tz;
        if (given.front() == ':')
            given.remove_prefix(1);
        // An absolute path counts only when it leads into the zone folder; a TZ naming no zone
        // file falls through to the localtime link instead of failing.
        if (given.starts_with("/")) {
            if (const auto zone = zoneOfPath(given, files); zone && isZoneName(*zone, files))
                return zone;
        } else if (isZoneName(given, files)) {
            return std::string(given);
        }
    }
    std::error_code error;
    // read_symlink fails on a regular file, as a copied localtime, and the timezone file is tried
    // next.
    const auto target = std::filesystem::read_symlink(files.localtime, error);
    if (!error) {
        if (const auto zone = zoneOfPath(target.string(), files); zone && isZoneName(*zone, files))
            return zone;
    }
    std::ifstream named(files.timezone);
    std::string zone;
    if (std::getline(named, zone)) {
        // getline already drops the newline; trailing spaces and a CR are trimmed here.
        while (!zone.empty() && (zone.back() == ' ' || zone.back() == '\r'))
            zone.pop_back();
        if (isZoneName(zone, files))
            return zone;
    }
    return std::nullopt;
}

std::optional<GeoPlace> zonePlace(std::string_view zone, const ZoneFiles& files)
{
    // zone.tab is read only when zone1970.tab lacks the zone, cannot be opened, or its matching
    // line has bad coordinates.
    for (const char* table : {"zone1970.tab", "zone.tab"})
        if (auto place = placeInTable(files.zoneinfo + "/" + table, zone))
            return place;
    return std::nullopt;
}

ZonePlace placeOfSystemZone(const char* tz, const ZoneFiles& files)
{
    ZonePlace found;
    const auto zone = systemZoneName(tz, files);
    if (!zone) {
        found.error =
            "--time sun needs a place, and the system names no time zone: give --location "
            "LAT,LON";
        return found;
    }
    // A known zone with no table entry, as UTC, leaves place empty and gets its own message.
    found.place = zonePlace(*zone, files);
    if (!found.place)
        found.error = "--time sun needs a place, and the time zone '" + *zone +
                      "' has none in the time zone table: give --location LAT,LON";
    return found;
}

}  // namespace corvalen
