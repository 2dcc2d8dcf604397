/*
 * Builds the table, opens the query on it and collects in errors the text of exceptions that reach
 * the application's handler. Edits go through q and stay cached there until applied, while nome
 * asks the database itself, so a test can tell a pending change from a saved one.
 */
#pragma once
// A table of two rows behind a cached-update query, as a browse form hands it to a
// record-edit form, with the session's rights and scripted dialogs.

#include "support/ErpFixture.h"
#include "support/SessionRights.h"

#include "platform/data/UpdateSql.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScriptedDialogs.h"

namespace detailtest {

class RegistroFixture : public testsupport::ErpFixture {
protected:
    RegistroFixture()
    {
        exec("CREATE TABLE NORVA_MAT.REGISTRO_TESTE (ID NUMBER PRIMARY KEY, NOME VARCHAR2(40))");
        exec("INSERT INTO NORVA_MAT.REGISTRO_TESTE VALUES (1, 'Primeiro')");
        exec("INSERT INTO NORVA_MAT.REGISTRO_TESTE VALUES (2, 'Segundo')");
        setRights(0, 0, 0);
        upd.ModifySQL.SetText("update norva_mat.registro_teste set nome = :nome where id = :old_id");
        upd.InsertSQL.SetText("insert into norva_mat.registro_teste (id, nome) values (:id, :nome)");
        upd.DeleteSQL.SetText("delete from norva_mat.registro_teste where id = :old_id");
        q.SQL.SetText("select id, nome from norva_mat.registro_teste order by id");
        q.CachedUpdates = true;
        q.UpdateObject = &upd;
        q.Open();
        platform::ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
    }
    // The handler captures this and the application outlives the fixture, so it is cleared here; a
    // later exception would otherwise write to a destroyed list.
    ~RegistroFixture() override { platform::ui::application().OnException = nullptr; }
    void setRights(int noInsert, int noUpdate, int noDelete) { testsupport::setSessionRights(*conn, noInsert, noUpdate, noDelete); }
    QString nome(int id)
    {
        return scalar("select nome from norva_mat.registro_teste where id = :id", {platform::data::Value(id)}).toString();
    }

    platform::data::UpdateSql upd;
    platform::data::Query q;
    // Declared before scope, which is built from it; destruction runs in reverse, so scope goes
    // first.
    platform::ui::ScriptedDialogs dialogs;
    platform::ui::DialogsScope scope{dialogs};
    QStringList errors;
};

}  // namespace detailtest
