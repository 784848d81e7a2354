#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frameloft::testing {

// One packet of a framemd5 listing, its times in the stream's time base.
struct Framemd5Packet {
    int64_t pts = 0;
    int64_t duration = 0;
};

// What ffmpeg's framemd5 muxer wrote for one stream: its time base from the
// "#tb 0: num/den" line, and a packet for each "stream, dts, pts, duration,
// size, hash" line.
struct Framemd5Listing {
    int64_t time_base_num = 1;
    int64_t time_base_den = 1;
    std::vector<Framemd5Packet> packets;
};

Framemd5Listing parse_framemd5(const std::string& listing);

} // namespace frameloft::testing
