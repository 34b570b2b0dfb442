#pragma once

#include <string>
#include <vector>

namespace corvalen::testing {

struct ProcessResult {
    int exitStatus = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Runs a program to its end with no input, capturing what it prints.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args);

}  // namespace corvalen::testing
