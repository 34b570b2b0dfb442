#pragma once

#include "geo_place.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvalen {

// Where the system's time zone data lives; tests point it elsewhere.
struct ZoneFiles {
    std::string zoneinfo = "/usr/share/zoneinfo";
    std::string localtime = "/etc/localtime";
    std::string timezone = "/etc/timezone";
};

// The system's time zone by name ("Europe/Paris"): TZ when it names a zone
// (":Europe/Paris", or a path into the zone folder, as well), else the zone
// the localtime file links to, else the one the timezone file names.
// Nothing when none does. `tz` is TZ's value, null when it is not set.
std::optional<std::string> systemZoneName(const char* tz, const ZoneFiles& files);

// The place of the zone's principal city from tzdata's table of zones
// (zone1970.tab, then zone.tab); nothing for a zone without one (UTC).
std::optional<GeoPlace> zonePlace(std::string_view zone, const ZoneFiles& files);

struct ZonePlace {
    std::optional<GeoPlace> place;
    std::string error;  // asks for --location, when place is empty
};
// The place of the system's time zone, or why there is none.
ZonePlace placeOfSystemZone(const char* tz, const ZoneFiles& files);

}  // namespace corvalen
