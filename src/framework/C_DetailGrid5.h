#pragma once
// The record-edit form of the fifth generation: the first generation's protocol under the
// same names, with Novo and Grava not virtual, a delete whose question can be left out, and
// the two questions in the language of the session. Title clicks of its grids sort by the
// SQL's marker lines.

#include "framework/C_DetailGridBase.h"

#include "platform/ui/DBGrid.h"

namespace framework {

class TF_DetailGrid5 : public TF_DetailGridBase {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QObject* owner = nullptr, const QString& name = "F_DetailGrid5");

    // Called by the owner with its own query.
    void NovoRegistro(data::Query& MTable);
    void ConsultaRegistro(data::Query& MTable);
    // Pergunta: ask "Deseja excluir registro?" first; otherwise Retorno stands for the
    // answer, and only Yes (6) deletes.
    void ExcluiRegistro(data::Query& MTable, bool Pergunta, int Retorno);

    void Novo();
    void Grava();
    // Runs the focused data edit's exit check once, with its text written into the field;
    // any other focused control loses the focus and gets it back.
    void ExecutaOnExit();
    // Sorts the query behind the clicked column's grid by that column, ascending.
    void CliqueTitulo(ui::GridColumn& Column);

    ui::LangComponent* siLang_F_DetailGrid5;

    // The form's texts IDS_0 and IDS_1 in the active language.
    QString Texto(const QString& Id) const;

protected:
    void FormCreate(QObject* sender);
    void FormClose(QObject* sender, ui::CloseAction& action);
    void B_NovoClick(QObject* sender);
    void B_GravaClick(QObject* sender);
};

// A title click on a grid of the form: sorts the query behind the grid that holds Column by
// that column, ascending, through the SQL's marker lines.
void OrdenaColunaPorMarcadores(const ui::Form& Form, const ui::GridColumn& Column);

}  // namespace framework
