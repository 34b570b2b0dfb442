#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvalen {

// A place on the Earth in decimal degrees, north and east positive.
struct GeoPlace {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const GeoPlace&, const GeoPlace&) = default;
};

struct ParsedPlace {
    std::optional<GeoPlace> place;
    std::string error;  // why the text is no place, when place is empty
};

// "LAT,LON": two decimal numbers, the latitude from -90 to 90 and the
// longitude from -180 to 180, as --location takes them ("48.86,2.35").
ParsedPlace parseLocation(std::string_view text);

}  // namespace corvalen
