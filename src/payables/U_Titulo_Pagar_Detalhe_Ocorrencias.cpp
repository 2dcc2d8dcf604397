// The title detail's occurrences: the tab with the title's occurrence history, adding through
// the occurrence dialog, deleting with its rules, the observation viewer, and the
// settlement-cancellation history.

#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"
#include "payables/U_Titulo_Pagar_Ocorrencia.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {
QString L(const char* s) { return QString::fromUtf8(s); }

// A new parameter value takes effect only when the query runs again, hence the close before it and
// the open after it. Reopening fetches the rows anew, so the caller cannot rely on the previous
// current row.
void reabre(data::Query& q, const char* parametro, double chave)
{
    q.Close();
    q.ParamByName(QString::fromLatin1(parametro)).SetAsFloat(chave);
    q.Open();
}
}  // namespace

// Wires the buttons, the popup, the two grids and the rules of the history query, but opens
// nothing; ReabreOcorrencias does that once the title's key is known. The insert, post and delete
// rules hang on the query's events, so they apply whether a change comes from the dialog or from
// code.
void TF_Titulo_Pagar_Detalhe::criaAbaOcorrencias()
{
    b_add_ocorrencia = new ui::SpeedButton(TabSheet5, QStringLiteral("b_add_ocorrencia"), QStringLiteral("Adiciona"), QString());
    ui::setBounds(b_add_ocorrencia, 8, 6, 90, 26);
    b_del_ocorrencia = new ui::SpeedButton(TabSheet5, QStringLiteral("b_del_ocorrencia"), QStringLiteral("Exclui"), QString());
    ui::setBounds(b_del_ocorrencia, 102, 6, 90, 26);
    b_add_ocorrencia->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::b_add_ocorrenciaClick);
    b_del_ocorrencia->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::b_del_ocorrenciaClick);
    DBGrid4 = new ui::DBGrid(TabSheet5, QStringLiteral("DBGrid4"));
    ui::setBounds(DBGrid4, 8, 38, 990, 330);
    DBGrid4->SetDataSource(&DS_HistoricoOcorrencia);
    DBGrid4->SetReadOnly(true);
    DBGrid4->AddColumn(QStringLiteral("ID_HISTORICO_OCORRENCIA"), QStringLiteral("Id"), 60);
    DBGrid4->AddColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 80);
    DBGrid4->AddColumn(QStringLiteral("USUARIO"), L("Usuário"), 100);
    DBGrid4->AddColumn(QStringLiteral("ID_OCORRENCIA_PAGAR"), L("Ocorrência"), 80);
    DBGrid4->AddColumn(QStringLiteral("DESCRICAO_OCORRENCIA"), L("Descrição"), 230);
    DBGrid4->AddColumn(QStringLiteral("COMPLEMENTO"), QStringLiteral("Complemento"), 150);
    DBGrid4->AddColumn(QStringLiteral("OBSERVACAO_MOSTRAR"), L("Observação"), 270);
    DBGrid4->ColumnsChanged();
    PopupOcorrencia = new ui::PopupMenu(DBGrid4, QStringLiteral("PopupOcorrencia"));
    // The popup items click the buttons instead of calling the handlers, so a disabled button also
    // blocks its menu item.
    Adiciona2 = PopupOcorrencia->Add(QStringLiteral("Adiciona2"), QStringLiteral("Adiciona"), QString(), [this](QObject*) {
        if (b_add_ocorrencia->isEnabled()) b_add_ocorrencia->Click();
    });
    Exclui2 = PopupOcorrencia->Add(QStringLiteral("Exclui2"), QStringLiteral("Exclui"), QString(), [this](QObject*) {
        if (b_del_ocorrencia->isEnabled()) b_del_ocorrencia->Click();
    });
    ui::setPopupMenu(DBGrid4, PopupOcorrencia);
    QObject::connect(DBGrid4, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        ui::run([&] { DBGrid4CellClick(i.column()); });
    });

    // The logistics join is an outer one, so occurrences without a logistics record are still
    // listed. CODIGO_OCORRENCIA is renamed to ID_OCORRENCIA_PAGAR, the name that the dialog, the
    // grid and the statements below use. Creation order puts the newest occurrence last.
    Q_HistoricoOcorrencia.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ H.ID_HISTORICO_OCORRENCIA, H.CODIGO_OCORRENCIA ID_OCORRENCIA_PAGAR,
       H.SEQUENCIAL_TITULO_PAGAR, H.DATA, H.USUARIO, H.COMPLEMENTO, H.OBSERVACAO, H.DATA_CRIACAO, H.SEQUENCIAL_NOTA_ENTRADA, H.ORIGEM,
       O.DESCRICAO DESCRICAO_OCORRENCIA, O.CAMPO_MODIFICACAO, SUBSTR(H.OBSERVACAO, 1, 250) OBSERVACAO_MOSTRAR,
       L.ID_OCORRENCIA_LOGISTICA ID_OCORRENCIA_LOGISTICA
  FROM NORVA_FIN.HISTORICO_OCORRENCIA H
  JOIN NORVA_FIN.OCORRENCIA_PAGAR O ON O.CODIGO_OCORRENCIA = H.CODIGO_OCORRENCIA
  LEFT JOIN NORVA_FIN.OCORRENCIA_LOGISTICA L ON L.ID_HISTORICO_OCORRENCIA = H.ID_HISTORICO_OCORRENCIA
 WHERE H.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 ORDER BY H.DATA_CRIACAO, H.SEQUENCIAL_TITULO_PAGAR)"));
    Q_HistoricoOcorrencia.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).DataType = data::FieldType::Float;
    // Changes are held in the cache and written through the three statements below. The SELECT
    // joins several tables, so they spell out that only HISTORICO_OCORRENCIA is written.
    Q_HistoricoOcorrencia.CachedUpdates = true;
    Q_HistoricoOcorrencia.UpdateObject = &Upd_HistoricoOcorrencia;
    // Each parameter takes its value from the field of the same name. Columns that come from the
    // joined tables must stay out of this list.
    Upd_HistoricoOcorrencia.InsertSQL.SetText(QStringLiteral(
        "INSERT /*PRG #4044*/ INTO NORVA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, CODIGO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, "
        "DATA, USUARIO, COMPLEMENTO, OBSERVACAO, DATA_CRIACAO) VALUES (:ID_HISTORICO_OCORRENCIA, :ID_OCORRENCIA_PAGAR, "
        ":SEQUENCIAL_TITULO_PAGAR, :DATA, :USUARIO, :COMPLEMENTO, :OBSERVACAO, :DATA_CRIACAO)"));
    // The OLD_ prefix refers to the key as it was fetched, so the row is found by its stored
    // value. DATA_CRIACAO is left out on purpose of order: the deletion rule compares creation
    // times, and an edit must not make an old occurrence look like the newest.
    Upd_HistoricoOcorrencia.ModifySQL.SetText(QStringLiteral(
        "UPDATE /*PRG #4044*/ NORVA_FIN.HISTORICO_OCORRENCIA SET CODIGO_OCORRENCIA = :ID_OCORRENCIA_PAGAR, "
        "SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, DATA = :DATA, USUARIO = :USUARIO, COMPLEMENTO = :COMPLEMENTO, "
        "OBSERVACAO = :OBSERVACAO WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA"));
    Upd_HistoricoOcorrencia.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG #4044*/ FROM NORVA_FIN.HISTORICO_OCORRENCIA WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA"));
    Q_HistoricoOcorrencia.AfterOpen = [this](data::DataSet&) {
        Q_HistoricoOcorrencia.FieldByName(QStringLiteral("DATA")).DisplayFormat = QStringLiteral("dd/mm/yyyy");
    };
    // The insert event fills in the row's identity. The two Before events can refuse the operation
    // by throwing data::Abort, which stops it before it takes place.
    Q_HistoricoOcorrencia.AfterInsert = [this](data::DataSet&) { Q_HistoricoOcorrenciaAfterInsert(); };
    Q_HistoricoOcorrencia.BeforePost = [this](data::DataSet&) { Q_HistoricoOcorrenciaBeforePost(); };
    Q_HistoricoOcorrencia.AfterPost = [this](data::DataSet&) { Q_HistoricoOcorrenciaAfterPost(); };
    Q_HistoricoOcorrencia.BeforeDelete = [this](data::DataSet&) { Q_HistoricoOcorrenciaBeforeDelete(); };

    // Hist. Cancelamento Baixa.
    Q_HistoricoCancelamento.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ H.DATA_CRIACAO, H.DATA, H.USUARIO, H.VALOR
  FROM NORVA_FIN.HISTORICO_CANCELAMENTO_LIQUIDA H
 WHERE H.TIPO = 'P' AND H.ID_DOCUMENTO = :SEQUENCIAL_TITULO
 ORDER BY H.DATA_CRIACAO DESC)"));
    Q_HistoricoCancelamento.ParamByName(QStringLiteral("SEQUENCIAL_TITULO")).DataType = data::FieldType::Float;
    Q_HistoricoCancelamento.AfterOpen = [this](data::DataSet&) {
        Q_HistoricoCancelamento.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("##,###,##0.00");
    };
    dbgHistoricoCancelamento = new ui::DBGrid(tbHistoricoCancelamentoBaixa, QStringLiteral("dbgHistoricoCancelamento"));
    ui::setBounds(dbgHistoricoCancelamento, 8, 8, 990, 360);
    dbgHistoricoCancelamento->SetDataSource(&Own<data::DataSource>("DS_HistoricoCancelamento", &Q_HistoricoCancelamento));
    dbgHistoricoCancelamento->SetReadOnly(true);
    // DATA_CRIACAO is when the cancellation was recorded, and DATA, shown as "Baixa", is the date
    // of the settlement that was cancelled.
    dbgHistoricoCancelamento->AddColumn(QStringLiteral("DATA_CRIACAO"), QStringLiteral("Cancelamento"), 150);
    dbgHistoricoCancelamento->AddColumn(QStringLiteral("USUARIO"), L("Usuário"), 150);
    dbgHistoricoCancelamento->AddColumn(QStringLiteral("DATA"), QStringLiteral("Baixa"), 100);
    dbgHistoricoCancelamento->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 120);
    dbgHistoricoCancelamento->ColumnsChanged();
}

// Both lists depend on the same title key under different parameter names, and are reopened
// together so that they cannot show different titles.
void TF_Titulo_Pagar_Detalhe::ReabreOcorrencias(double Chave)
{
    reabre(Q_HistoricoOcorrencia, "SEQUENCIAL_TITULO_PAGAR", Chave);
    reabre(Q_HistoricoCancelamento, "SEQUENCIAL_TITULO", Chave);
}

// Stores pending changes of the title, runs the dialog, then reloads both the title and the list.
// If Grava throws, the dialog does not open and no occurrence is created.
void TF_Titulo_Pagar_Detalhe::b_add_ocorrenciaClick(QObject*)
{
    // A settled title that is being edited is not saved here, though the dialog still opens for
    // it.
    const bool liquidado = !campo("DATA_BAIXA").IsNull();
    // An occurrence is stored on its own: the title it belongs to is stored first.
    if (!liquidado && MainTable->State() == data::DataSetState::Edit) {
        Grava();
        if (MainTable->State() == data::DataSetState::Browse) MainTable->Edit();
    }
    // A new title has to be stored first, because the occurrence carries its key. This cannot
    // repeat the save above: that block runs only in edit state, and a title it saved is no longer
    // being inserted.
    if (MainTable->State() == data::DataSetState::Insert) {
        Grava();
        // A successful save leaves the title in browse state. It goes back to edit so the user can
        // carry on with the form.
        if (MainTable->State() == data::DataSetState::Browse) MainTable->Edit();
    }
    F_Titulo_Pagar_Detalhe_Ocorrencia->NovoRegistro(Q_HistoricoOcorrencia);
    // Some occurrence types update the title's own data, so the copy in memory may be out of date
    // once the dialog closes. It is reloaded before editing resumes, or a later save could write
    // old values back.
    RecarregaTitulo();
    if (MainTable->State() == data::DataSetState::Browse) MainTable->Edit();
    reabre(Q_HistoricoOcorrencia, "SEQUENCIAL_TITULO_PAGAR", campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
}

// Fills in what the user does not type. The title must already have its key at this point, which
// is why b_add_ocorrenciaClick saves a new title first. The number is drawn from the sequence at
// insert, so an abandoned row leaves a gap in the numbering.
void TF_Titulo_Pagar_Detalhe::Q_HistoricoOcorrenciaAfterInsert()
{
    data::Query& q = Q_HistoricoOcorrencia;
    q.FieldByName(QStringLiteral("ID_HISTORICO_OCORRENCIA")).SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("norva_fin.sq_historico_ocorrencia")));
    q.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    q.FieldByName(QStringLiteral("USUARIO")).SetAsString(U_NORVA::RetornaUsuario());
    q.FieldByName(QStringLiteral("DATA")).SetAsDate(U_NORVA::RetornaDataServidor().date());
    // Keeps the time as well as the date, unlike DATA. The list is ordered by it, and the deletion
    // rule uses it to find the latest occurrence.
    q.FieldByName(QStringLiteral("DATA_CRIACAO")).SetAsDateTime(U_NORVA::RetornaDataServidor());
}

// Checks again what the dialog checked on leaving the code box, because a post does not depend on
// that exit having run. An abort stops the post, and the focus returns to the type code so the
// user can correct the entry.
void TF_Titulo_Pagar_Detalhe::Q_HistoricoOcorrenciaBeforePost()
{
    data::Query& q = Q_HistoricoOcorrencia;
    TF_Titulo_Pagar_Detalhe_Ocorrencia* dlg = F_Titulo_Pagar_Detalhe_Ocorrencia;
    auto focaCodigo = [dlg] {
        // The dialog may not exist or may be unable to take the focus, in which case the refusal
        // goes ahead without moving it.
        if (dlg && ui::canFocus(dlg->DBEdit1)) dlg->SetActiveControl(dlg->DBEdit1);
    };
    const TTipoOcorrencia t = LeTipoOcorrencia(q.FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR")).AsVariant());
    if (t.existe && t.permissao == 0) {
        ui::MessageDlg(MensagemSemPermissaoOcorrencia(t.descricao), ui::MsgDlgType::Error, ui::mbOK);
        focaCodigo();
        throw data::Abort();
    }
    // Types with a fixed complement pass this test because the dialog has put a "." in the field.
    if (q.FieldByName(QStringLiteral("COMPLEMENTO")).AsString().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Por Favor informe o Complemento!"), ui::MsgDlgType::Warning, ui::mbOK);
        focaCodigo();
        throw data::Abort();
    }
}

// Hands the list form a fresh audit text after each posted occurrence, so lista_ must be set
// before anything is posted.
void TF_Titulo_Pagar_Detalhe::Q_HistoricoOcorrenciaAfterPost() { lista_->Log_Norva = lista_->textoAuditoria(false); }

// Refuses a deletion by throwing, and lets it go ahead by returning. Occurrences generated by the
// fixed due-day rule are refused outright. Those of a type that updates the title can go only in
// reverse order of creation, and the others are free of that order.
void TF_Titulo_Pagar_Detalhe::Q_HistoricoOcorrenciaBeforeDelete()
{
    data::Query& q = Q_HistoricoOcorrencia;
    // The three conditions must hold together: an invoice is linked, the origin is "A", and the
    // observation starts with the five characters "(CVF)". An observation with that mark further
    // along does not match.
    if (!q.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).IsNull() && q.FieldByName(QStringLiteral("ORIGEM")).AsString() == "A"
        && q.FieldByName(QStringLiteral("OBSERVACAO")).AsString().left(5) == "(CVF)") {
        ui::MessageDlg(L("Operação não Permitida. A Ocorrência foi gerada automaticamente conforme Regra de Vencimento em dias Fixo. "
                         "Por favor verifique."),
                       ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    }
    const QVariant atualiza = U_NORVA::BuscaValor(QStringLiteral("norva_fin.ocorrencia_pagar"), QStringLiteral("ATUALIZA_TITULO"),
                                                  QStringLiteral("CODIGO_OCORRENCIA"), QString(),
                                                  q.FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR")).AsFloat());
    // A type that is not found, or whose flag is not 1, does not change the title, so the order of
    // deletion does not matter for it.
    if (atualiza.isNull() || atualiza.toDouble() != 1) return;
    data::Query ultima;
    // Looks only at types that update the title. With two such occurrences created at 10:00 and
    // 11:00 and an ordinary one at 12:00, the one from 11:00 can be deleted and the one from 10:00
    // is refused. The ordinary one is ignored in the comparison.
    ultima.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ MAX(H.DATA_CRIACAO)
  FROM NORVA_FIN.HISTORICO_OCORRENCIA H
  JOIN NORVA_FIN.OCORRENCIA_PAGAR O ON O.CODIGO_OCORRENCIA = H.CODIGO_OCORRENCIA
 WHERE H.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND O.ATUALIZA_TITULO = 1)"));
    ultima.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(q.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat());
    ultima.Open();
    if (ultima.IsEmpty() || ultima.Fields(0).IsNull()) return;
    if (ultima.Fields(0).AsDateTime() != q.FieldByName(QStringLiteral("DATA_CRIACAO")).AsDateTime()) {
        ui::MessageDlg(L("Exclusão Não Permitida! As instruções que estão configuradas para atualizar dados do titulo devem ser "
                         "excluídas de acordo com a ordem de criação das mesmas, a última criada deverá ser a primeira a ser excluída."),
                       ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    }
}

// Checks the user's rights before touching anything, then saves the title, rules out logistics
// occurrences and deletes. The rules about the occurrence's origin and order come later, in the
// query's BeforeDelete event.
void TF_Titulo_Pagar_Detalhe::b_del_ocorrenciaClick(QObject*)
{
    if (!Q_HistoricoOcorrencia.Active() || Q_HistoricoOcorrencia.IsEmpty()) return;
    data::Query direito;
    // One query reads both rights: the employee's general right to delete occurrences and the
    // permission for this row's type. The employee is found by the name of the database session's
    // user.
    direito.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ F.PERMITE_EXCLUIR_OCORRENCIA,
       NORVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(:TIPO) PERMISSAO
  FROM NORVA_RH.FUNCIONARIO F
 WHERE F.USERNAME = TRIM(USER))"));
    direito.ParamByName(QStringLiteral("TIPO")).SetAsFloat(Q_HistoricoOcorrencia.FieldByName(QStringLiteral("ID_OCORRENCIA_PAGAR")).AsFloat());
    direito.Open();
    // A user with no employee record gets no row and is refused, as is one whose right is null or
    // 0.
    if (direito.IsEmpty() || direito.Fields(0).IsNull() || direito.Fields(0).AsFloat() == 0) {
        ui::MessageDlg(L("Usuário não possui permissão para excluir a Ocorrência !"), ui::MsgDlgType::Information, ui::mbOK);
        return;
    }
    if (direito.Fields(1).AsFloat() == 0) {
        ui::MessageDlg(L("Operação não permitida! Usuário: \"") + U_NORVA::RetornaUsuario()
                           + L("\", não tem permissão na Ocorrência à pagar.  Por favor, verifique!"),
                       ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    // Pending edits are saved before the deletion because the title is reloaded at the end, which
    // would discard them.
    if (campo("DATA_BAIXA").IsNull() && MainTable->State() == data::DataSetState::Edit) {
        Grava();
        if (MainTable->State() == data::DataSetState::Browse) MainTable->Edit();
    }
    const double logistica = Q_HistoricoOcorrencia.FieldByName(QStringLiteral("ID_OCORRENCIA_LOGISTICA")).AsFloat();
    // An occurrence that belongs to a logistics record is not deleted from here. The message
    // formats its number with 'f' and no decimals, since the default format would show 1234567 as
    // 1.23457e+06.
    if (logistica > 0) {
        ui::MessageDlg(L("Operação não permitida! A Ocorrência pertence a Ocorrência de Logística (") + QString::number(logistica, 'f', 0)
                           + L("). Por favor, efetue a exclusão pela tela de Ocorrência de Logística."),
                       ui::MsgDlgType::Information, ui::mbOK);
        return;
    }
    // Reloads the title when the function ends, even if the deletion is refused by an exception,
    // because deleting an occurrence can change the title. It is declared after the early returns,
    // so those leave the title as it is.
    struct Rele {
        TF_Titulo_Pagar_Detalhe* d;
        ~Rele()
        {
            // A destructor must not let an exception out: during the unwinding of a refused
            // deletion that would end the program. A failed reload is therefore ignored here.
            try {
                d->RecarregaTitulo();
                if (d->MainTable->State() == data::DataSetState::Browse) d->MainTable->Edit();
            } catch (...) {
            }
        }
    } rele{this};
    F_Titulo_Pagar_Detalhe_Ocorrencia->ExcluiRegistro(Q_HistoricoOcorrencia);
}

void TF_Titulo_Pagar_Detalhe::DBGrid4CellClick(int Coluna)
{
    // Reads the field only when the query is open and has a row, so a click on an empty grid ends
    // in the return below.
    const QString obs = Q_HistoricoOcorrencia.Active() && !Q_HistoricoOcorrencia.IsEmpty()
                            ? Q_HistoricoOcorrencia.FieldByName(QStringLiteral("OBSERVACAO_MOSTRAR")).AsString()
                            : QString();
    if (Coluna != 4 || obs.isEmpty()) return;
    auto* f = ui::CreateForm<TF_Titulo_Pagar_Ocorrencia>(this);
    // Frees the viewer when the function ends, including when ShowModal throws. A new one is
    // created for each click.
    struct Libera {
        TF_Titulo_Pagar_Ocorrencia* f;
        ~Libera() { f->Free(); }
    } libera{f};
    f->mObservacao->Add(obs);
    f->ShowModal();
    if (Q_HistoricoOcorrencia.State() == data::DataSetState::Browse) Q_HistoricoOcorrencia.Edit();
}

}  // namespace payables
