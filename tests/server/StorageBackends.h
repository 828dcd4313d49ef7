#pragma once
// The back ends every storage test runs against. PostgreSQL joins this list when its back end
// exists; a test written against Storage then runs on it unchanged.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/SqliteStorage.h"

namespace tv::test {

inline std::vector<std::string> StorageBackends() { return {"sqlite-memory", "sqlite-file"}; }

// A fresh temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("tv-server-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::unique_ptr<Storage> OpenBackend(const std::string& name, const TempDir& dir) {
    if (name == "sqlite-memory") return SqliteStorage::Open({});
    if (name == "sqlite-file") return SqliteStorage::Open(dir.path());
    ADD_FAILURE() << "unknown back end " << name;
    return nullptr;
}

// Fixture base: one storage per test, on the back end named by the test parameter.
class StorageTestBase : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { db = OpenBackend(GetParam(), dir); }
    TempDir dir;
    std::unique_ptr<Storage> db;
};

inline std::string BackendName(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

}  // namespace tv::test
