// Reads the server's database as an operator would, while the server runs beside the test.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace e2e {

// The first column of the first row of one statement; -1 when there is none or it fails.
inline std::int64_t sql(const std::filesystem::path& db, const std::string& statement) {
    sqlite3* h = nullptr;
    std::int64_t v = -1;
    if (sqlite3_open(db.c_str(), &h) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, statement.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(h);
    return v;
}

}  // namespace e2e
