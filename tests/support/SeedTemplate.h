#pragma once
// The demo database seeded once per build and options: the first test of a test binary that
// asks for it seeds it through erp::seedDemo and leaves it as a template file beside the
// binary; every test then gets a copy of that template in its own connection, so each starts
// from the same fresh rows without paying the seed again. A rebuilt binary seeds a new one.

#include "erp/Erp.h"
#include "erp/seed/Seed.h"
#include "support/SegredosTeste.h"
#include "platform/data/drivers/sqlite/SqliteDriver.h"

#include <QtGlobal>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

namespace testsupport {

namespace seedtemplate {

namespace fs = std::filesystem;

// The binary's own file: its size and time name the build the template belongs to.
inline std::string buildStamp(const fs::path& exe)
{
    std::error_code ec;
    const auto size = fs::file_size(exe, ec);
    const auto time = fs::last_write_time(exe, ec).time_since_epoch().count();
    return std::to_string(size) + "-" + std::to_string(time);
}

inline std::string optionsName(const erp::SeedOptions& o)
{
    const QDate today = o.today.isValid() ? o.today : QDate::currentDate();
    return std::to_string(o.invoices) + "-" + std::to_string(o.seed) + "-" + today.toString("yyyyMMdd").toStdString();
}

// Parts of the seed read the database's clock whatever day they are given: a template holds
// for the day it was made.
inline std::string dayName() { return QDate::currentDate().toString("yyyyMMdd").toStdString(); }

}  // namespace seedtemplate

// Fills `conn`, a database whose schema was just created, as erp::seedDemo does.
inline void seedDemo(platform::data::Connection& conn, const erp::SeedOptions& options)
{
    namespace fs = std::filesystem;
    namespace sqlite = platform::data::sqlite;
    // The homologated boleto keys are sealed with the tests' secrets.
    segredosDeTeste();
    // A certificate is written per seed with its own password: nothing to share.
    // NORVA_TEST_FRESH_SEED=1 seeds every test on its own, to compare the two.
    if (!options.certificateFolder.isEmpty() || qEnvironmentVariableIntValue("NORVA_TEST_FRESH_SEED") == 1) {
        erp::seedDemo(conn, options);
        return;
    }
    const std::string key = seedtemplate::optionsName(options) + "-" + seedtemplate::dayName();
    static std::map<std::string, std::unique_ptr<platform::data::Connection>> inProcess;
    std::unique_ptr<platform::data::Connection>& seeded = inProcess[key];
    if (!seeded) {
        auto mem = erp::openDatabase(":memory:");
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        const fs::path folder = exe.parent_path() / "seed-templates";
        // Earlier days' and builds' templates of these options share the prefix.
        const std::string prefix = exe.filename().string() + "-" + seedtemplate::optionsName(options) + "-";
        const fs::path file = folder / (prefix + seedtemplate::dayName() + "-" + seedtemplate::buildStamp(exe) + ".db");
        bool copied = false;
        if (!ec && fs::exists(file, ec)) {
            try {   // read-only: a template removed meanwhile is not created empty
                sqlite::copyDatabase(*sqlite::open("file:" + file.string() + "?mode=ro"), *mem);
                copied = true;
            } catch (const std::exception&) {
            }
        }
        if (!copied) {
            erp::seedDemo(*mem, options);
            fs::create_directories(folder, ec);
            if (fs::is_directory(folder, ec)) {
                // Written under a name of its own, then renamed: a test running beside this
                // one sees either no template or a whole one.
                const fs::path part = folder / (prefix + std::to_string(::getpid()) + ".part");
                try {
                    auto out = sqlite::open(part.string());
                    sqlite::copyDatabase(*mem, *out);
                    out.reset();
                    fs::rename(part, file, ec);
                } catch (const std::exception&) {
                }
                fs::remove(part, ec);
                // The templates of earlier builds of this binary.
                for (const auto& e : fs::directory_iterator(folder, ec))
                    if (e.path() != file && e.path().extension() == ".db" &&
                        e.path().filename().string().rfind(prefix, 0) == 0)
                        fs::remove(e.path(), ec);
            }
        }
        seeded = std::move(mem);
    }
    sqlite::copyDatabase(*seeded, conn);
}

}  // namespace testsupport
