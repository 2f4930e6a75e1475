/*
 * Appends analytics records to a file, one JSON object per line, and moves the full file aside
 * before it would pass its size limit.
 */
#include "device/AnalyticsLog.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "runtime/Log.h"

namespace device {

AnalyticsLog::AnalyticsLog(std::filesystem::path file, std::uintmax_t maxBytes,
                           std::shared_ptr<runtime::WallClock> clock)
    : file_(std::move(file)), maxBytes_(maxBytes), clock_(std::move(clock)) {}

void AnalyticsLog::write(const std::string& what, const std::map<std::string, std::string>& fields) {
    nlohmann::json line = {{"at", clock_->nowMs()}, {"what", what}};
    for (const auto& [k, v] : fields) line[k] = v;
    // Invalid UTF-8 is replaced, because dump() would throw on it by default.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::error_code ec;
    if (!file_.parent_path().empty()) std::filesystem::create_directories(file_.parent_path(), ec);
    // A file that does not exist yet sets ec, so nothing is moved. With a limit of 1000, 990 bytes
    // on disk and a 20-byte line, the file becomes ".1", replacing an earlier one; if that fails
    // it is deleted, so the limit still holds.
    const auto size = std::filesystem::file_size(file_, ec);
    if (!ec && size + text.size() > maxBytes_) {
        std::filesystem::rename(file_, std::filesystem::path(file_.string() + ".1"), ec);
        if (ec) std::filesystem::remove(file_, ec);
    }
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    out << text;
    out.flush();
    if (!out) {
        // Traced once per run of failures; a successful write arms the trace again.
        if (!failed_) runtime::trace("analytics: cannot write " + file_.string() + "; records dropped");
        failed_ = true;
        return;
    }
    failed_ = false;
}

}  // namespace device
