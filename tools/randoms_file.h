#pragma once

#include <string>
#include <vector>

namespace corvalen {

struct RandomsFile {
    std::vector<float> values;
    std::string error;  // empty when every word was a usable value
};

// Whitespace-separated decimal numbers, each rounded to single precision and
// required to lie in [0, 1) after rounding.
RandomsFile parseRandoms(const std::string& text);
RandomsFile readRandomsFile(const std::string& path);

}  // namespace corvalen
