// What a simulated analytics extension got, one JSON object a line, in a file of the data folder:
// the record a tester reads to see what the phone's analytics services would have sent. The file
// is bounded: past its limit it is moved to "<name>.1" (the one before goes) and a new one begins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "runtime/WallClock.h"

namespace device {

class AnalyticsLog {
public:
    static constexpr std::uintmax_t kDefaultMaxBytes = 1u << 20;

    explicit AnalyticsLog(std::filesystem::path file, std::uintmax_t maxBytes = kDefaultMaxBytes,
                          std::shared_ptr<runtime::WallClock> clock = runtime::WallClock::system());

    // One line {"at": ms, "what": what, ...fields}. A file that cannot be written is traced once
    // and the records are dropped: analytics never stop the app.
    void write(const std::string& what, const std::map<std::string, std::string>& fields = {});

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::uintmax_t maxBytes_;
    std::shared_ptr<runtime::WallClock> clock_;
    bool failed_ = false;
};

}  // namespace device
