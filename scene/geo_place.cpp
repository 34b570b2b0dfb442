/*
 * Parses a --location value, "LAT,LON", into a place, or into an error message that quotes the
 * input. The text is split at its first comma. Each side may carry one sign and must then be a
 * plain unsigned decimal. The latitude is then checked, then the longitude.
 */
#include "geo_place.h"

#include "plain_decimal.h"

#include <charconv>
#include <cmath>

namespace corvalen {

namespace {

// A plain decimal number: an optional sign, digits and at most one point,
// no exponent, no spaces, nothing after it.
std::optional<double> parseDegrees(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    const std::optional<double> value = parseUnsignedDecimal(digits);
    if (!value)
        return std::nullopt;
    // text cannot be empty here: parseUnsignedDecimal rejects an empty digit run, so a lone sign
    // fails first.
    return text.front() == '-' ? -*value : *value;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

ParsedPlace parseLocation(std::string_view text)
{
    ParsedPlace parsed;
    // A second comma leaves a comma in the longitude text, which the decimal parser rejects.
    const auto comma = text.find(',');
    const auto latitude = comma == std::string_view::npos
                              ? std::nullopt
                              : parseDegrees(text.substr(0, comma));
    const auto longitude = comma == std::string_view::npos
                               ? std::nullopt
                               : parseDegrees(text.substr(comma + 1));
    if (!latitude || !longitude) {
        parsed.error = "--location " + quoted(text) +
                       " is not LAT,LON in decimal degrees, north and east positive, like "
                       "48.86,2.35";
        return parsed;
    }
    // Both bounds are inclusive: "90,0" passes and "90.5,0" fails. The message quotes the latitude
    // as typed.
    if (!(std::fabs(*latitude) <= 90)) {
        parsed.error = "--location " + quoted(text) + ": the latitude " +
                       quoted(text.substr(0, comma)) + " is outside -90 to 90";
        return parsed;
    }
    if (!(std::fabs(*longitude) <= 180)) {
        parsed.error = "--location " + quoted(text) + ": the longitude " +
                       quoted(text.substr(comma + 1)) + " is outside -180 to 180";
        return parsed;
    }
    // The place is set only after every check passes, so error stays empty on success.
    parsed.place = GeoPlace{*latitude, *longitude};
    return parsed;
}

}  // namespace corvalen
