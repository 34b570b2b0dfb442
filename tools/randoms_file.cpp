/*
 * Reads whitespace-separated numbers into floats in [0, 1), stopping at the first word that is not
 * a number or falls outside that range after rounding to single precision. The error names that
 * word by its position and a shortened, printable copy, and the file reader adds the path in
 * front.
 */
#include "randoms_file.h"

#include "narrow_float.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvalen {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A word as it may be shown on one line of a message: short and printable.
std::string printable(std::string_view word)
{
    // Longer words are cut to 24 characters and marked with "...", and unprintable bytes become
    // '?', so a message stays on one line.
    constexpr std::size_t kShown = 24;
    std::string shown;
    for (char c : word.substr(0, kShown))
        shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    if (word.size() > kShown)
        shown += "...";
    return shown;
}

}  // namespace

RandomsFile parseRandoms(const std::string& text)
{
    RandomsFile file;
    std::size_t pos = 0;
    while (true) {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        if (pos == text.size())
            break;
        const std::size_t start = pos;
        while (pos < text.size() && !isSpace(text[pos]))
            ++pos;
        const std::string_view word(text.data() + start, pos - start);
        const std::string where =
            "value " + std::to_string(file.values.size() + 1) + " '" + printable(word) + "'";

        double number = 0;
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), number);
        // A range error that consumed the whole word, as for 1e400, is a number too big, not
        // malformed text; "0.5x" stops early and falls to the next test instead.
        if (ec == std::errc::result_out_of_range && end == word.data() + word.size()) {
            file.error = where + " is outside [0, 1) in single precision";
            return file;
        }
        if (ec != std::errc() || end != word.data() + word.size()) {
            file.error = where + " is not a number";
            return file;
        }
        // Rounding may reach 1: 0.99999999 becomes 1.0f.
        const auto value = narrowToFloat(number);
        // The negated test also rejects NaN, which fails both comparisons.
        if (!value || !(*value >= 0.0f && *value < 1.0f)) {
            file.error = where + " is outside [0, 1) in single precision";
            return file;
        }
        file.values.push_back(*value);
    }
    return file;
}

RandomsFile readRandomsFile(const std::string& path)
{
    // is_directory returns false on failure, so an error here falls through to the open below,
    // which reports it.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        RandomsFile file;
        file.error = "cannot read '" + path + "': it is a directory";
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        RandomsFile file;
        file.error = "cannot read '" + path + "': " + std::strerror(errno);
        return file;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) {
        RandomsFile file;
        file.error = "cannot read '" + path + "'";
        return file;
    }
    RandomsFile file = parseRandoms(contents.str());
    if (!file.error.empty())
        file.error = path + ": " + file.error;
    return file;
}

}  // namespace corvalen
