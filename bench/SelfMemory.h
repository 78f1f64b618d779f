#pragma once

#include <fstream>
#include <string>

// This process's own memory figures, for the benchmarks that measure work done in-process.
namespace SelfMemory {

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when it is missing.
inline double statusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1));
    }
    return 0;
}

// From here on VmHWM is the peak resident memory since now.
inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace SelfMemory
