// A named persistent key/value store of strings, one file per store in the user's data folder.
// Changes stay in memory until flush(), which replaces the file atomically: an interrupted write
// leaves the previous file whole. A file that cannot be read as a store gives an empty store and
// is moved aside (not overwritten) at the next flush.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

class LocalStore {
  public:
    // Names are what the app chooses ("com.corvik.Pelloran"): letters, digits, '.', '-' and '_',
    // not starting with '.', at most 128 characters; anything else throws std::invalid_argument,
    // since it would be a path.
    explicit LocalStore(std::string name);
    LocalStore(std::string name, std::filesystem::path folder);
    virtual ~LocalStore() = default;
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // The folder of every store: "stores" in the user's data folder.
    static std::filesystem::path defaultFolder();
    static bool validName(std::string_view name);

    const std::string& name() const { return name_; }
    const std::filesystem::path& filePath() const { return file_; }

    std::optional<std::string> get(std::string_view key) const;
    bool contains(std::string_view key) const;
    void set(std::string key, std::string value);
    // Whether the key was there.
    bool remove(std::string_view key);
    void clear();
    // Sorted.
    std::vector<std::string> keys() const;
    std::size_t size() const { return values_.size(); }

    // Writes the store to its file. On failure (one trace) the values stay in memory and false is
    // returned. Values are UTF-8 text; an invalid byte sequence is written as U+FFFD.
    bool flush();
    bool dirty() const { return dirty_; }
    // The file held something that is not a store; it has not been moved aside yet.
    bool loadedCorruptFile() const { return corrupt_; }

  protected:
    // Runs after the temporary file is complete and synced, just before it replaces the store
    // file: the point where a crash must leave the old store intact (tests stop the process here).
    virtual void beforeCommit(const std::filesystem::path& /*temporary*/) {}

  private:
    void load();
    bool moveCorruptAside();

    std::string name_;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::map<std::string, std::string, std::less<>> values_;
    bool dirty_ = false;
    bool corrupt_ = false;
};

}  // namespace runtime
