#pragma once
// A connection that records every statement sent through it and passes it on to the ERP
// database underneath; it can refuse statements that start with a given text.

#include "erp/Erp.h"
#include "platform/data/Errors.h"

#include <string>
#include <vector>

namespace testshell {

class RecordingConnection : public platform::data::Connection {
public:
    explicit RecordingConnection(std::unique_ptr<platform::data::Connection> inner) : inner_(std::move(inner)) {}
    ~RecordingConnection() override
    {
        if (destroyed) *destroyed = true;
    }

    std::vector<std::string> statements;
    // Where the statements are also written, and a flag set when the connection goes:
    // both outlive a connection that a failed open destroys.
    std::vector<std::string>* journal = nullptr;
    bool* destroyed = nullptr;
    // A statement starting with this text fails with an error that quotes it, as some
    // servers' parse errors do.
    std::string refuse;

    platform::data::Connection& inner() { return *inner_; }

    // The recorded statements that contain a text.
    std::vector<std::string> containing(const std::string& text) const
    {
        std::vector<std::string> out;
        for (const std::string& s : statements)
            if (s.find(text) != std::string::npos) out.push_back(s);
        return out;
    }

    std::unique_ptr<platform::data::Statement> prepare(const std::string& sql) override
    {
        statements.push_back(sql);
        if (journal) journal->push_back(sql);
        if (!refuse.empty() && sql.rfind(refuse, 0) == 0)
            throw platform::data::DatabaseError(QString::fromStdString("ORA-00900: invalid SQL statement: " + sql), 900);
        return inner_->prepare(sql);
    }
    void begin() override { inner_->begin(); }
    void commit() override { inner_->commit(); }
    void rollback() override { inner_->rollback(); }
    bool inTransaction() const override { return inner_->inTransaction(); }
    platform::data::Routines& routines() override { return inner_->routines(); }
    std::string userName() const override { return inner_->userName(); }
    void setUserName(const std::string& name, std::int64_t uid) override { inner_->setUserName(name, uid); }

private:
    std::unique_ptr<platform::data::Connection> inner_;
};

}  // namespace testshell
