// The place of the system's time zone: which zone is the system's (TZ, the
// localtime link, the timezone file), and its place in tzdata's table, on
// a zone folder the test makes.
#include "zone_place.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

namespace corvalen {
namespace {

namespace fs = std::filesystem;

// zone1970.tab as tzdata writes it, and zone.tab with a zone the other
// leaves out (a link there since 2022).
constexpr const char* kZone1970 =
    "# tzdb timezone descriptions\n"
    "#\n"
    "FR,MC\t+4852+00220\tEurope/Paris\n"
    "IN\t+2232+08822\tAsia/Kolkata\n"
    "CA\t+4734-05243\tAmerica/St_Johns\tNewfoundland, Labrador (SE)\n"
    "BR\t-2332-04637\tAmerica/Sao_Paulo\tBrazil (southeast)\n"
    "AQ\t-690022+0393524\tAntarctica/Syowa\tSyowa\n"
    "XX\t+99xx+00000\tEtc/Broken\n";
// Europe/Oslo appears only in this table, so the Europe/Oslo case shows the lookup also reads
// zone.tab when zone1970.tab has no row for a zone.
constexpr const char* kZoneTab = "NO\t+5955+01045\tEurope/Oslo\n";

class ZoneFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps parallel runs apart. remove_all clears anything left
        // over by an earlier run with the same id.
        root = fs::temp_directory_path() / ("corvalen-zones-" + std::to_string(getpid()));
        fs::remove_all(root);
        files.zoneinfo = (root / "usr/share/zoneinfo").string();
        files.localtime = (root / "etc/localtime").string();
        files.timezone = (root / "etc/timezone").string();
        fs::create_directories(files.zoneinfo);
        fs::create_directories(root / "etc");
        std::ofstream(files.zoneinfo + "/zone1970.tab") << kZone1970;
        std::ofstream(files.zoneinfo + "/zone.tab") << kZoneTab;
        // Each listed zone gets a file whose only text is "TZif". Mars/Olympus is never created,
        // so the cases that name it point at a zone with no file.
        for (const char* zone : {"Europe/Paris", "Europe/Oslo", "Asia/Kolkata", "America/St_Johns",
                                 "America/Sao_Paulo", "Antarctica/Syowa", "Etc/UTC", "Etc/Broken",
                                 "UTC"}) {
            fs::create_directories(fs::path(files.zoneinfo + "/" + zone).parent_path());
            std::ofstream(files.zoneinfo + "/" + zone) << "TZif";
        }
    }
    void TearDown() override { fs::remove_all(root); }

    // A relative target resolves from etc, so "../usr/share/zoneinfo/..." lands inside the folder.
    void linkLocaltime(const std::string& target) { fs::create_symlink(target, files.localtime); }
    void writeTimezone(const std::string& text) { std::ofstream(files.timezone) << text; }

    fs::path root;
    ZoneFiles files;
};

struct SystemZoneCase {
    const char* name;
    const char* tz;         // null: not set
    const char* localtime;  // the link's target, with ZONEINFO for the folder; null: none
    const char* timezone;   // the file's text; null: none
    // The name systemZoneName should return, or nullopt when no source yields a zone.
    std::optional<std::string> zone;
};

// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const SystemZoneCase& c, std::ostream* out) { *out << c.name; }

class SystemZoneTest : public ZoneFolder, public ::testing::WithParamInterface<SystemZoneCase> {};

TEST_P(SystemZoneTest, TzThenTheLinkThenTheFile)
{
    const SystemZoneCase& c = GetParam();
    // Replaces the first "ZONEINFO" (8 characters) with the folder path. For example,
    // "ZONEINFO/Europe/Paris" becomes "<root>/usr/share/zoneinfo/Europe/Paris".
    auto expand = [this](std::string text) {
        if (const auto at = text.find("ZONEINFO"); at != std::string::npos)
            text.replace(at, 8, files.zoneinfo);
        return text;
    };
    if (c.localtime)
        linkLocaltime(expand(c.localtime));
    if (c.timezone)
        writeTimezone(c.timezone);
    // Kept in a local so that c_str stays valid during the call. A null c.tz passes nullptr (TZ
    // not set), which differs from the empty string of tz_empty.
    const std::string tz = c.tz ? expand(c.tz) : "";
    EXPECT_EQ(systemZoneName(c.tz ? tz.c_str() : nullptr, files), c.zone);
}

// The cases fix the order of the sources: TZ wins over the link, and the link wins over the file.
// A TZ value that is a rule, empty, or outside the folder is skipped, and so is a link to a
// missing zone.
INSTANTIATE_TEST_SUITE_P(
    Sources, SystemZoneTest,
    ::testing::Values(
        SystemZoneCase{"tz_names_a_zone", "Asia/Kolkata", "ZONEINFO/Europe/Paris", nullptr,
                       "Asia/Kolkata"},
        SystemZoneCase{"tz_with_a_colon", ":Asia/Kolkata", nullptr, nullptr, "Asia/Kolkata"},
        SystemZoneCase{"tz_as_a_path", "ZONEINFO/America/St_Johns", nullptr, nullptr,
                       "America/St_Johns"},
        SystemZoneCase{"tz_a_rule_not_a_zone", "CET-1CEST", "ZONEINFO/Europe/Paris", nullptr,
                       "Europe/Paris"},
        SystemZoneCase{"tz_out_of_the_folder", "../../etc/passwd", nullptr, "Europe/Oslo\n",
                       "Europe/Oslo"},
        SystemZoneCase{"tz_empty", "", "ZONEINFO/Europe/Paris", nullptr, "Europe/Paris"},
        SystemZoneCase{"link_absolute", nullptr, "ZONEINFO/Europe/Paris", "Asia/Kolkata\n",
                       "Europe/Paris"},
        SystemZoneCase{"link_relative", nullptr, "../usr/share/zoneinfo/America/Sao_Paulo",
                       nullptr, "America/Sao_Paulo"},
        SystemZoneCase{"link_to_no_zone", nullptr, "ZONEINFO/Mars/Olympus", "Europe/Oslo\n",
                       "Europe/Oslo"},
        SystemZoneCase{"file_alone", nullptr, nullptr, "Europe/Oslo\n", "Europe/Oslo"},
        SystemZoneCase{"file_names_no_zone", nullptr, nullptr, "Mars/Olympus\n", std::nullopt},
        SystemZoneCase{"utc", "UTC", nullptr, nullptr, "UTC"},
        SystemZoneCase{"nothing", nullptr, nullptr, nullptr, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaceCase {
    const char* zone;
    std::optional<GeoPlace> place;
};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.zone; }

class ZonePlaceTest : public ZoneFolder, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ZonePlaceTest, ReadsTheTablesCoordinates)
{
    const PlaceCase& c = GetParam();
    const auto place = zonePlace(c.zone, files);
    // ASSERT stops the test on a mismatch, so the dereferences below run only when both places
    // exist.
    ASSERT_EQ(place.has_value(), c.place.has_value());
    if (place) {
        EXPECT_NEAR(place->latitude, c.place->latitude, 1e-9);
        EXPECT_NEAR(place->longitude, c.place->longitude, 1e-9);
    }
}

// Coordinates are sign, degrees and minutes, plus seconds in the longer form. For example, +4852
// gives 48 + 52/60 ≈ 48.867, and -690022 gives -(69 + 0/60 + 22/3600). Etc/Broken's unreadable
// row, the zones with no row, and the bare directory Europe all give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Table, ZonePlaceTest,
    ::testing::Values(PlaceCase{"Europe/Paris", GeoPlace{48 + 52 / 60.0, 2 + 20 / 60.0}},
                      PlaceCase{"America/St_Johns", GeoPlace{47 + 34 / 60.0, -(52 + 43 / 60.0)}},
                      PlaceCase{"America/Sao_Paulo", GeoPlace{-(23 + 32 / 60.0), -(46 + 37 / 60.0)}},
                      PlaceCase{"Antarctica/Syowa",
                                GeoPlace{-(69 + 0 / 60.0 + 22 / 3600.0),
                                         39 + 35 / 60.0 + 24 / 3600.0}},
                      // Only in zone.tab.
                      PlaceCase{"Europe/Oslo", GeoPlace{59 + 55 / 60.0, 10 + 45 / 60.0}},
                      PlaceCase{"Etc/UTC", std::nullopt}, PlaceCase{"UTC", std::nullopt},
                      PlaceCase{"Etc/Broken", std::nullopt}, PlaceCase{"Europe", std::nullopt}));

TEST_F(ZoneFolder, AZoneWithoutAPlaceAsksForLocation)
{
    linkLocaltime(files.zoneinfo + "/Etc/UTC");
    const ZonePlace found = placeOfSystemZone(nullptr, files);
    EXPECT_FALSE(found.place);
    EXPECT_EQ(found.error,
              "--time sun needs a place, and the time zone 'Etc/UTC' has none in the time zone "
              "table: give --location LAT,LON");
}

// With no TZ, no localtime link and no timezone file, only the hint to give --location is checked.
TEST_F(ZoneFolder, NoZoneAtAllAsksForLocation)
{
    const ZonePlace found = placeOfSystemZone(nullptr, files);
    EXPECT_FALSE(found.place);
    EXPECT_NE(found.error.find("give --location LAT,LON"), std::string::npos);
}

// With both tables removed, even a known zone has no place.
TEST_F(ZoneFolder, NoTablesAsksForLocation)
{
    fs::remove(files.zoneinfo + "/zone1970.tab");
    fs::remove(files.zoneinfo + "/zone.tab");
    const ZonePlace found = placeOfSystemZone("Europe/Paris", files);
    EXPECT_FALSE(found.place);
    EXPECT_NE(found.error.find("'Europe/Paris' has none"), std::string::npos);
}

TEST_F(ZoneFolder, TheSystemZonesPlace)
{
    writeTimezone("America/St_Johns\n");
    const ZonePlace found = placeOfSystemZone(nullptr, files);
    ASSERT_TRUE(found.place) << found.error;
    // The place comes from the timezone file, with its newline dropped. 47 + 34/60 ≈ 47.5667 and
    // -(52 + 43/60) ≈ -52.7167.
    EXPECT_NEAR(found.place->latitude, 47.5667, 1e-4);
    EXPECT_NEAR(found.place->longitude, -52.7167, 1e-4);
}

}  // namespace
}  // namespace corvalen
