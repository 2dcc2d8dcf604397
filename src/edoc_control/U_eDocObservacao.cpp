/*
 * Edits one observation text in a data-bound memo and copies it into the documents of a manager's
 * selection. The caller sets situation, kind, data source and manager through the prc_set_
 * functions before the form is shown, because FormShow and the save read them. Saving runs from
 * B_GravaClick through gravaObservacoes, which picks the selection by kind, to grava, which
 * confirms a multiple selection and updates its rows in one transaction.
 */
#include "edoc_control/U_eDocObservacao.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"

#include <QTextCursor>

namespace edoc_control {

namespace data = platform::data;
namespace ui = platform::ui;

TF_eDocObservacao::TF_eDocObservacao(QObject* owner) : TF_DetailGrid5(owner, QStringLiteral("F_eDocObservacao")) {
    SetCaption(QStringLiteral("Observações"));
    SetClientSize(560, 300);
    B_Novo->setVisible(false);
    Label1 = new ui::Label(this, QStringLiteral("Label1"), QStringLiteral("Observações"));
    ui::setBounds(Label1, 8, 48, 80, 16);
    DBMemo1 = new ui::DBMemo(this, QStringLiteral("DBMemo1"));
    DBMemo1->SetDataField(QStringLiteral("OBSERVACOES"));
    ui::setBounds(DBMemo1, 8, 66, 544, 226);
    B_Grava->OnClick = [this](QObject* s) { B_GravaClick(s); };
    OnShow = [this](QObject* s) { FormShow(s); };
}

void TF_eDocObservacao::prc_set_dsObservacoes(data::DataSource* p_dataSource) {
    dataSource = p_dataSource;
    DBMemo1->SetDataSource(p_dataSource);
}

// Runs the base handler first, then applies the situation, so prc_set_situacaoDocumento has to be
// called before the form is shown. The caret goes to the end so that typing continues the existing
// text instead of landing in front of it.
void TF_eDocObservacao::FormShow(QObject* Sender) {
    TF_DetailGridBase::FormShow(Sender);
    DBMemo1->setReadOnly(situacao == QStringLiteral("C"));
    QTextCursor c = DBMemo1->textCursor();
    c.movePosition(QTextCursor::End);
    DBMemo1->setTextCursor(c);
}

void TF_eDocObservacao::B_GravaClick(QObject*) {
    // The dialog closes whatever the outcome; a failure has been shown already.
    struct Fecha {
        TF_eDocObservacao* f;
        // Closing from a destructor also covers an exception that leaves gravaObservacoes, for
        // instance from the manager's selection call, which runs outside the try block of grava.
        ~Fecha() { f->Close(); }
    } fecha{this};
    gravaObservacoes();
}

// The kind must match one of the four codes exactly, in lower case; another value writes nothing.
// "ne" and "ns" take the same NF-e selection and differ only in the table written. Without a
// manager, or with a null selection of notes or CT-e, it returns silently.
void TF_eDocObservacao::gravaObservacoes() {
    if (!telaEdoc) return;
    if (tipoObservacao == QStringLiteral("ne")) {
        if (data::Query* q = telaEdoc->selecionarNFe()) gravarObservacaoEntrada(*q);
    } else if (tipoObservacao == QStringLiteral("ct")) {
        if (data::Query* q = telaEdoc->selecionarCTe()) gravarObservacaoCTe(*q);
    } else if (tipoObservacao == QStringLiteral("ns")) {
        if (data::Query* q = telaEdoc->selecionarNFe()) gravarObservacaoSaida(*q);
    } else if (tipoObservacao == QStringLiteral("mdf")) {
        // The complementary information of the manager's selected MDF-e; a manager without
        // such a selection gets nothing written.
        if (data::Query* q = telaEdoc->selecionarMDFe()) grava(*q, Alvo::MDFe);
        else
            ui::MessageDlg(QStringLiteral("Observações de MDF-e não são gravadas por esta tela."), ui::MsgDlgType::Information,
                           ui::mbOK);
    }
}

void TF_eDocObservacao::gravarObservacaoEntrada(data::Query& Q_Notas) { grava(Q_Notas, Alvo::Entrada); }
void TF_eDocObservacao::gravarObservacaoSaida(data::Query& Q_Notas) { grava(Q_Notas, Alvo::Saida); }
void TF_eDocObservacao::gravarObservacaoCTe(data::Query& Q_Notas) { grava(Q_Notas, Alvo::CTe); }

void TF_eDocObservacao::grava(data::Query& Q_Notas, Alvo alvo) {
    const bool cte = alvo == Alvo::CTe, mdfe = alvo == Alvo::MDFe;
    Q_Notas.First();
    // An empty selection ends here, before the question and before a transaction is opened.
    if (Q_Notas.Eof()) return;
    if (Q_Notas.RecordCount() > 1) {
        const QString texto = cte    ? QStringLiteral("Atenção! Existe mais de uma CTe selecionada. Esta observação será aplicada em "
                                                      "todas CTe´s selecionadas.\rCofirma a operação?")
                              : mdfe ? QStringLiteral("Atenção! Existe mais de uma MDFe selecionada. Esta observação será aplicada em "
                                                      "todas MDFe´s selecionadas.\rCofirma a operação?")
                                     : QStringLiteral("Atenção! Existe mais de uma NFe selecionada. Esta observação será aplicada em "
                                                   "todas NFe´s selecionadas.\rCofirma a operação?");
        // A single document is written without asking. The second button is the default, so a
        // hasty Enter answers No, and an answer other than Yes leaves with nothing written.
        if (ui::application().MessageBox(texto, QStringLiteral("Atenção"),
                                         ui::MB_YESNO | ui::MB_ICONWARNING | ui::MB_DEFBUTTON2) != ui::IDYES)
            return;
        Q_Notas.First();
    }
    data::Database* db = database ? database : data::Database::find(QStringLiteral("Data_Base"));
    // The final branch is the CT-e here but ID_NOTA_FISCAL in the key below, so a new Alvo value
    // needs its own branch in both chains or statement and key would not belong together.
    const QString sql = alvo == Alvo::Entrada
                            ? QStringLiteral("BEGIN UPDATE NORVA_MAT.NOTA_ENTRADA SET OBSERVACOES_ADICIONAIS = :texto "
                                             "WHERE ID_NOTA_FISCAL = :id; END;")
                        : alvo == Alvo::Saida
                            ? QStringLiteral("BEGIN UPDATE NORVA_MAT.NOTA_SAIDA SET OBSERVACOES_CORPO = :texto "
                                             "WHERE ID_NOTA_FISCAL = :id; END;")
                        : mdfe ? QStringLiteral("BEGIN UPDATE NORVA_FIS.MDFE SET INFORMACAO_COMPLEMENTAR = :texto "
                                                "WHERE ID_MDFE = :id; END;")
                            : QStringLiteral("BEGIN UPDATE NORVA_FIS.CTE SET OBSERVACOES_GERAIS = :texto WHERE ID_CTE = :id; END;");
    const QString chave = cte ? QStringLiteral("ID_CTE") : mdfe ? QStringLiteral("ID_MDFE") : QStringLiteral("ID_NOTA_FISCAL");
    // Read from the memo once, before the loop moves the cursor, so each document receives the
    // same text.
    const QString texto = DBMemo1->toPlainText();
    try {
        // A transaction already open on this database is joined instead of started again; the
        // Commit or Rollback below then ends that one too.
        if (!db->InTransaction()) db->StartTransaction();
        for (; !Q_Notas.Eof(); Q_Notas.Next()) {
            data::Query q;
            q.SetDatabase(db);
            q.SQL.SetText(sql);
            q.ParamByName(QStringLiteral("texto")).SetAsString(texto);
            // The id travels as a double, which holds whole numbers exactly up to 2^53.
            q.ParamByName(QStringLiteral("id")).SetAsFloat(Q_Notas.FieldByName(chave).AsFloat());
            q.ExecSQL();
        }
        db->Commit();
    } catch (const std::exception& e) {
        // One failing row undoes the rows updated before it: if the third of five fails, the first
        // two lose the new text as well.
        if (db->InTransaction()) db->Rollback();
        ui::MessageDlg(QStringLiteral("Problemas ao gravar Observações!\r") + QString::fromUtf8(e.what()), ui::MsgDlgType::Error,
                       ui::mbOK);
    }
}

}  // namespace edoc_control
