// The local persistent store of settings, device-wide or per user.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "controllers/BaseController.h"

namespace runtime {
class LocalStore;
}
class AppModel;

class LocalDataController : public BaseController {
public:
    static constexpr const char* STORE_NAME = "com.corvik.Pelloran";

    // The store in the user's data folder; the second form puts it in `folder` (tests).
    LocalDataController();
    explicit LocalDataController(const std::filesystem::path& folder);
    ~LocalDataController() override;

    void inject(di::Injector& in) override;

    // A per-user key (isUserCookie) is kept under the key followed by the logged-in player's
    // server user name; before login it is the plain key, the same as a device-wide one.
    std::optional<std::string> getValue(const std::string& key, bool isUserCookie = false) const;
    // Written to the device at once. A value that cannot be written stays in memory for this run.
    void saveValue(const std::string& key, const std::string& value, bool isUserCookie = false);
    // Written at once too, so that a deletion survives the app being killed.
    void clearValue(const std::string& key, bool isUserCookie = false);

    // The key actually used for `key`.
    std::string storeKey(const std::string& key, bool isUserCookie) const;

    std::shared_ptr<AppModel> appModel;

private:
    void write();

    std::unique_ptr<runtime::LocalStore> store_;
};
