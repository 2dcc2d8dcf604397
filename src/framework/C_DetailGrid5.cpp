/*
 * Edits one row of a query that belongs to the caller: each entry point hands the query to the
 * base, which opens the form modally or deletes the row, and the base's transaction steps do the
 * saving. The toolbar's save and insert run the focused edit's exit check first, so typed text
 * reaches its field. Closing runs the same check before it asks about changes. Novo and Grava work
 * on MainTable, so an entry point must have set it.
 */
#include "framework/C_DetailGrid5.h"

#include "framework/C_FiltroGlobal2.h"

#include "platform/ui/Application.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

namespace framework {

TF_DetailGrid5::TF_DetailGrid5(QObject* owner, const QString& name)
    : TF_DetailGridBase(owner, name,
                        {"F_DetailGrid5", 37, "Gravar e inserir um registro", "Gravar e fechar a tela", "Fechar a janela",
                         "Enter", "siLang_F_DetailGrid5"}) {
    siLang_F_DetailGrid5 = lang_;
    lang_->Add("B_Novo", "Caption", "&Novo", "&Nuevo", "&New");
    lang_->Add("B_Sair", "Caption", "&Sair", "&Salir", "E&xit");
    // Texts of the form, not of a component: Apply finds no component of these names.
    lang_->Add("IDS_0", "Text", "Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?");
    lang_->Add("IDS_1", "Text", "Dados alterados. Deseja gravar o registro?", "Desea gravar el registro?",
               "Do you save record?");

    B_Novo->OnClick = ui::method(this, &TF_DetailGrid5::B_NovoClick);
    B_Grava->OnClick = ui::method(this, &TF_DetailGrid5::B_GravaClick);

    OnCreate = ui::method(this, &TF_DetailGrid5::FormCreate);
    OnClose = [this](QObject* s, ui::CloseAction& a) { FormClose(s, a); };
}

QString TF_DetailGrid5::Texto(const QString& Id) const {
    const QString texto = lang_->Text(Id, "Text", ui::application().Languages().ActiveLanguage());
    // A text missing in the active language falls back to Portuguese, so a question is not shown
    // blank.
    return texto.isEmpty() ? lang_->Text(Id, "Text", ui::LangPortuguese) : texto;
}

void TF_DetailGrid5::FormCreate(QObject*) {
    // Both hooks are overwritten here, so an owner's own must be set after this event has run.
    OnCommit = [](int) {};
    OnCancel = [] {};
    FirstTabField = ActiveControl();
}

void TF_DetailGrid5::NovoRegistro(data::Query& MTable) { AbreInclusao(MTable, [this] { Novo(); }); }

// Each of the four gets back the state it had before.
void TF_DetailGrid5::ConsultaRegistro(data::Query& MTable) { AbreConsulta(MTable, true); }

void TF_DetailGrid5::ExcluiRegistro(data::Query& MTable, bool Pergunta, int Retorno) {
    // Delete reads the rights too: no way into it passes a denied right.
    LeDireitos();
    ExigeExclusao();
    // With Pergunta set the answer replaces whatever Retorno held; with it false, Retorno 6
    // deletes without a question and another value returns with nothing done.
    if (Pergunta) Retorno = ui::MessageDlg(Texto("IDS_0"), ui::MsgDlgType::Confirmation, ui::mbYes | ui::mbNo);
    if (Retorno != ui::mrYes) return;
    ExcluiNaTransacao(MTable);
}

void TF_DetailGrid5::Novo() { MainTable->Insert(); }

void TF_DetailGrid5::Grava() { GravaNaTransacao(); }

void TF_DetailGrid5::ExecutaOnExit() {
    QWidget* active = ActiveControl();
    if (!active) return;
    auto* edit = qobject_cast<ui::DBEdit*>(active);
    if (!edit) {
        // Its own exit handler runs through the focus change.
        SetActiveControl(nullptr);
        if (ui::canFocus(active)) SetActiveControl(active);
        return;
    }
    // Detached so that clearing the focus does not run the check a second time.
    const ui::Notify handler = edit->OnExit;
    edit->OnExit = nullptr;
    // Used on success and on failure alike, so the edit keeps its handler and a refused value has
    // the focus again.
    auto devolve = [&] {
        edit->OnExit = handler;
        if (ui::canFocus(edit)) SetActiveControl(edit);
    };
    try {
        SetActiveControl(nullptr);
        if (handler) handler(edit);
    } catch (...) {
        try {
            devolve();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    devolve();
}

void OrdenaColunaPorMarcadores(const ui::Form& Form, const ui::GridColumn& Column) {
    // The column is matched by address, so two grids showing the same field name are not confused.
    for (ui::DataGridView* g : Form.ComponentsOf<ui::DataGridView>())
        for (const ui::GridColumn& c : g->Columns())
            if (&c == &Column) {
                if (auto* query = dynamic_cast<data::Query*>(g->Model().DataSet()))
                    OrdenaPorMarcadores(*query, Column.FieldName, {}, false);
                return;
            }
}

void TF_DetailGrid5::CliqueTitulo(ui::GridColumn& Column) { OrdenaColunaPorMarcadores(*this, Column); }

void TF_DetailGrid5::FormClose(QObject*, ui::CloseAction& action) {
    if (!MainTable || NO_Update) return;
    const auto st = MainTable->State();
    // Typed text must be in its field before the change test below, or a last edit could close
    // unasked.
    if (st == data::DataSetState::Insert || st == data::DataSetState::Edit) ExecutaOnExit();
    if (!MainTable->CachedUpdates) return;
    PerguntaAoFechar(action, Texto("IDS_1"), [this] { Grava(); });
}

void TF_DetailGrid5::B_NovoClick(QObject*) {
    // The right is checked before the save, so a denied insert leaves the current row unposted; a
    // failed save likewise never reaches Novo.
    ExigeInclusao();
    ExecutaOnExit();
    Grava();
    Novo();
    if (OnShow) OnShow(this);
}

void TF_DetailGrid5::B_GravaClick(QObject*) {
    ExecutaOnExit();
    // A failed save throws past Close, so the form stays open with the row back in edit.
    Grava();
    Close();
}


}  // namespace framework
