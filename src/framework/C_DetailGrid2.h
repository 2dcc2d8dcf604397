#pragma once
// The record-edit form of the first generation. A browse form hands it its own cached-update
// query; the form inserts, edits, shows or deletes that query's current row in place, and a
// save posts, applies and commits in one transaction, rolling everything back on failure.
// Novo and Grava are virtual, so heirs may change what inserting and saving do.

#include "framework/C_DetailGridBase.h"

namespace framework {

class TF_DetailGrid2 : public TF_DetailGridBase {
    Q_OBJECT
public:
    explicit TF_DetailGrid2(QObject* owner = nullptr, const QString& name = "F_DetailGrid2");

    // Called by the owner with its own query.
    void NovoRegistro(data::Query& MTable);
    void ConsultaRegistro(data::Query& MTable);
    void ExcluiRegistro(data::Query& MTable);

    virtual void Novo();
    virtual void Grava();
    // Runs the focused data edit's exit check, with its text written into the field first.
    void ExecutaOnExit();

    QWidget* CurrentComponent = nullptr;
    ui::LangComponent* siLang_F_DetailGrid2;

protected:
    void FormCreate(QObject* sender);
    void FormClose(QObject* sender, ui::CloseAction& action);
    void B_NovoClick(QObject* sender);
    void B_GravaClick(QObject* sender);
};

}  // namespace framework
