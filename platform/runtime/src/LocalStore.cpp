/*
 * Keeps a named set of string pairs in memory and saves it as one JSON file. The constructor
 * checks the name and loads the file; get, set, remove and clear then work in memory, and flush()
 * writes everything out. A save goes to a temporary file that replaces the old one by a rename, so
 * a crash leaves either the old contents or the new. A file that load() cannot use starts the
 * store empty and is moved aside by the next flush() before anything is written.
 */
#include "runtime/LocalStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "runtime/Log.h"
#include "runtime/Settings.h"
#include "runtime/WallClock.h"

namespace runtime {
namespace {

// Written by flush() and demanded by load(), so changing either constant makes existing files
// count as unreadable.
constexpr const char* kFormat = "king-local-store";
constexpr int kFormatVersion = 1;
// Far above what the app keeps (a few short strings); a bigger file is not one of ours.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
// flush() names its temporary files with this and load() finds leftovers by it.
constexpr const char* kTempMarker = ".tmp-";

std::string errnoText() {
    // errno belongs to the last failed call, so this has to be called before anything else can
    // change it.
    return std::strerror(errno);
}

// write() may take only part of the data: if 4 of 10 bytes go out, the loop goes on from the fifth
// with 6 left. A call interrupted by a signal is repeated. On failure errno is left for the
// caller.
bool writeAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// So that the rename itself survives a power cut, not only the file's contents.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

LocalStore::LocalStore(std::string name) : LocalStore(std::move(name), defaultFolder()) {}

LocalStore::LocalStore(std::string name, std::filesystem::path folder)
    : name_(std::move(name)), folder_(std::move(folder)) {
    // Checked before the name becomes part of a path, and before load() removes any files.
    if (!validName(name_)) throw std::invalid_argument("invalid local store name \"" + name_ + "\"");
    file_ = folder_ / (name_ + ".json");
    load();
}

std::filesystem::path LocalStore::defaultFolder() {
    return userDataFolder() / "stores";
}

bool LocalStore::validName(std::string_view name) {
    // Refusing a leading dot rules out "." and ".." as well as hidden files; the letters allowed
    // below leave out path separators.
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

void LocalStore::load() {
    std::error_code ec;
    // Temporary files of a write that never reached its rename are leftovers of a crash.
    if (std::filesystem::is_directory(folder_, ec)) {
        // Built from the whole file name, so loading store "a" leaves "ab.json.tmp-7" alone.
        std::string prefix = file_.filename().string() + kTempMarker;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
            if (entry.path().filename().string().starts_with(prefix))
                std::filesystem::remove(entry.path(), ec);
        }
    }

    // No file yet means a new store, which is empty but not corrupt.
    if (!std::filesystem::exists(file_, ec)) return;
    // Sets corrupt_, which makes flush() keep the file instead of replacing it.
    auto bad = [this](const std::string& why) {
        trace("local store \"" + name_ + "\" (" + file_.string() + "): " + why +
              "; starting empty, the file will be kept aside at the next save");
        values_.clear();
        corrupt_ = true;
    };
    auto size = std::filesystem::file_size(file_, ec);
    if (ec) return bad("cannot read it (" + ec.message() + ")");
    if (size > kMaxFileBytes) return bad("larger than 64 MiB");
    std::ifstream in(file_, std::ios::binary);
    if (!in) return bad("cannot open it");
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded()) return bad("not valid JSON");
    // Looked at by type first: json.value() throws when the key holds something else.
    auto format = json.is_object() ? json.find("format") : json.end();
    // For anything but an object, format is json.end() too, so this one test also covers arrays
    // and plain values.
    if (format == json.end() || !format->is_string() || format->get<std::string>() != kFormat)
        return bad("not a local store file");
    auto version = json.find("version");
    // The number must be an integer: 1 is accepted, 1.0 is not.
    if (version == json.end() || !version->is_number_integer() ||
        version->get<long long>() != kFormatVersion) {
        return bad("unknown format version");
    }
    auto values = json.find("values");
    if (values == json.end() || !values->is_object()) return bad("no \"values\" object");
    // A value of the wrong type does not spoil the file; the other values are kept, and the next
    // save writes the file without it.
    std::size_t skipped = 0;
    for (auto& [key, value] : values->items()) {
        if (value.is_string()) {
            values_[key] = value.get<std::string>();
        } else {
            ++skipped;
        }
    }
    if (skipped > 0) {
        trace("local store \"" + name_ + "\": " + std::to_string(skipped) +
              " value(s) that are not strings were dropped");
    }
}

std::optional<std::string> LocalStore::get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool LocalStore::contains(std::string_view key) const {
    return values_.find(key) != values_.end();
}

// Changes memory only; the file stays as it is until flush(). dirty_ is set even when the new
// value equals the old one.
void LocalStore::set(std::string key, std::string value) {
    values_[std::move(key)] = std::move(value);
    dirty_ = true;
}

bool LocalStore::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    values_.erase(it);
    dirty_ = true;
    return true;
}

void LocalStore::clear() {
    // Clearing an empty store changes nothing, so it does not set dirty_; remove() treats a
    // missing key the same way.
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

std::vector<std::string> LocalStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [k, v] : values_) out.push_back(k);
    return out;
}

// True means that the path is free to write, which includes the case of no file being there. On
// false, flush() gives up so that the unreadable file is not overwritten.
bool LocalStore::moveCorruptAside() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return true;
    auto aside = file_;
    // The time in milliseconds keeps files set aside earlier from being replaced by this one.
    aside += ".corrupt-" + std::to_string(WallClock::system()->nowMs());
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        trace("local store \"" + name_ + "\": cannot move the unreadable file aside (" + ec.message() +
              "); not saving over it");
        return false;
    }
    trace("local store \"" + name_ + "\": the unreadable file was kept as " + aside.string());
    return true;
}

// The order matters: write, fsync and close the temporary file, rename it, then sync the folder.
// Renaming before the fsync could leave an incomplete file under the real name after a power cut.
// It saves whether or not dirty_ is set.
bool LocalStore::flush() {
    auto fail = [this](const std::string& why) {
        trace("local store \"" + name_ + "\": cannot save (" + why + "); the values stay in memory");
        return false;
    };
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) return fail("cannot create " + folder_.string() + ": " + ec.message());
    if (corrupt_) {
        if (!moveCorruptAside()) return false;
        corrupt_ = false;
    }

    nlohmann::json json = {{"format", kFormat}, {"version", kFormatVersion}, {"name", name_}};
    // Set explicitly, so that an empty store is written as {}; a null here would be refused by
    // load().
    json["values"] = nlohmann::json::object();
    for (const auto& [k, v] : values_) json["values"][k] = v;
    // Invalid UTF-8 in a value is written as the replacement character; the default handler would
    // throw instead.
    std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    // Beside the target, since a rename replaces a file in one step only within a file system. The
    // process id keeps two processes from writing to the same temporary file.
    auto temp = file_;
    temp += std::string(kTempMarker) + std::to_string(::getpid());
    // The store may hold the device id: only its owner reads it.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + temp.string() + ": " + errnoText());
    bool ok = writeAll(fd, text);
    // Taken before close() below can change errno.
    std::string why = ok ? "" : "write failed: " + errnoText();
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        why = "fsync failed: " + errnoText();
    }
    // The descriptor is closed even after a failed write, but its error is reported only if
    // nothing failed earlier.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = "close failed: " + errnoText();
    }
    if (!ok) {
        std::filesystem::remove(temp, ec);
        return fail(why);
    }
    // At this point the temporary file is complete and synced, while the old file is still in
    // place.
    beforeCommit(temp);
    std::filesystem::rename(temp, file_, ec);
    if (ec) {
        // Copied first, because the remove() below reuses ec.
        std::string message = ec.message();
        std::filesystem::remove(temp, ec);
        return fail("cannot replace " + file_.string() + ": " + message);
    }
    syncFolder(folder_);
    // Cleared only after the rename has worked, so a failed save leaves the changes marked as
    // unsaved.
    dirty_ = false;
    return true;
}

}  // namespace runtime
