#pragma once
// The back ends every storage test runs against; a test written against Storage runs on each
// unchanged. "postgres" runs in a scratch database of the cluster named by TV_PG_TEST_DSN
// (scripts/test starts one) and is skipped when that is not set.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/PostgresStorage.h"
#include "storage/SqliteStorage.h"

namespace tv::test {

inline std::vector<std::string> StorageBackends() { return {"sqlite-memory", "sqlite-file", "postgres"}; }

inline const char* PgTestDsn() {
    const char* dsn = std::getenv("TV_PG_TEST_DSN");
    return dsn && *dsn ? dsn : nullptr;
}

// A database of its own on the test cluster, dropped with the object (with the roles the
// storage created for it, which belong to the cluster).
class PgScratchDatabase {
public:
    // A copy of `copyOf` when given (which must have no open connection).
    explicit PgScratchDatabase(const std::string& copyOf = {}) {
        std::random_device rd;
        name_ = "tvt_" + std::to_string(rd()) + "_" + std::to_string(rd());
        PostgresStorage::ExecMaintenance(PgTestDsn(),
                                         "CREATE DATABASE " + name_ + (copyOf.empty() ? "" : " TEMPLATE " + copyOf));
    }
    ~PgScratchDatabase() {
        try {
            PostgresStorage::ExecMaintenance(PgTestDsn(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
            PostgresStorage::ExecMaintenance(PgTestDsn(), "DROP ROLE IF EXISTS " + name_ + "_writer, " + name_ + "_reader");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "cannot drop the scratch database: " << e.what();
        }
    }
    PgScratchDatabase(const PgScratchDatabase&) = delete;
    PgScratchDatabase& operator=(const PgScratchDatabase&) = delete;
    const std::string& name() const { return name_; }
    std::string Dsn() const { return std::string(PgTestDsn()) + " dbname=" + name_; }

private:
    std::string name_;
};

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
    // The PostgreSQL database of a test, kept here so that it outlives the storage on it.
    mutable std::unique_ptr<PgScratchDatabase> pg;

private:
    std::filesystem::path path_;
};

inline std::unique_ptr<Storage> OpenBackend(const std::string& name, const TempDir& dir) {
    if (name == "sqlite-memory") return SqliteStorage::Open({});
    if (name == "sqlite-file") return SqliteStorage::Open(dir.path());
    if (name == "postgres") {
        dir.pg = std::make_unique<PgScratchDatabase>();
        return PostgresStorage::Open(dir.pg->Dsn());
    }
    ADD_FAILURE() << "unknown back end " << name;
    return nullptr;
}

// Fixture base: one storage per test, on the back end named by the test parameter.
class StorageTestBase : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgres" && !PgTestDsn()) GTEST_SKIP() << "TV_PG_TEST_DSN is not set";
        db = OpenBackend(GetParam(), dir);
    }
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
