/*
 * Parses a framemd5 listing into its time base and one packet per data line. Empty lines and "#"
 * lines are skipped after the "#tb 0:" line has been read. Each data line is split on commas, and
 * only its third and fourth fields are kept.
 */
#include "framemd5.hpp"

#include <sstream>

namespace frameloft::testing {

Framemd5Listing parse_framemd5(const std::string& listing)
{
    Framemd5Listing parsed;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("#tb 0:")) {
            const size_t slash = line.find('/');
            // For "#tb 0: 1/100", substr(6) starts at " 1", which stoll reads as 1 by skipping the
            // space, and the text after the slash gives 100.
            parsed.time_base_num = std::stoll(line.substr(6, slash - 6));
            parsed.time_base_den = std::stoll(line.substr(slash + 1));
        }
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string stream, dts, pts, duration;
        std::getline(fields, stream, ',');
        std::getline(fields, dts, ',');
        std::getline(fields, pts, ',');
        std::getline(fields, duration, ',');
        parsed.packets.push_back({ std::stoll(pts), std::stoll(duration) });
    }
    return parsed;
}

} // namespace frameloft::testing
