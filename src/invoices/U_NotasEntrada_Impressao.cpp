// The list's print actions: the configured print routine after the print-data dialog, the
// cancellation of an invoice and the one-invoice report dialog.

#include "invoices/U_NotasEntrada.h"

#include "framework/U_NORVA.h"
#include "invoices/U_Nota_Entrada_Impressao.h"
#include "invoices/U_RelNotasEntradaUnica.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

#include <map>

namespace invoices {

namespace ui = platform::ui;
namespace data = platform::data;

namespace {

std::map<QString, TRotinaImpressaoNota>& rotinas()
{
    // Built on the first call, so a registration made while another unit's statics are being
    // initialised already finds the map.
    static std::map<QString, TRotinaImpressaoNota> tabela;
    return tabela;
}

// Registration and look-up share this key, so outer spaces and letter case make no difference: "
// Abc " and "ABC" are one entry.
QString chave(const QString& nome) { return nome.trimmed().toUpper(); }

}  // namespace

void RegistraRotinaImpressaoNota(const QString& Nome, TRotinaImpressaoNota Rotina)
{
    // An empty routine removes the name; registering a name a second time replaces its routine.
    if (Rotina)
        rotinas()[chave(Nome)] = std::move(Rotina);
    else
        rotinas().erase(chave(Nome));
}

TRotinaImpressaoNota RotinaImpressaoNota(const QString& Nome)
{
    const auto it = rotinas().find(chave(Nome));
    // An unknown name gives an empty routine, which the caller has to test before calling it.
    return it == rotinas().end() ? TRotinaImpressaoNota() : it->second;
}

// Saves the current row as one unit: the post with its checks, then the header and the database's
// update in one transaction. A failure on the way drops the cached change and is rethrown to the
// caller.
void TF_NotasEntrada::GravaNotaCorrente()
{
    data::Database* db = Q_Nota_Entrada.database();
    if (!db)
        throw data::DataError(QStringLiteral("F_NotasEntrada: no database"));
    // The update of the note runs once the header is written, in the same transaction.
    struct Restaura {
        bool& adia;
        bool antes;
        ~Restaura() { adia = antes; }
    } restaura{AdiaAtualizacaoNota, AdiaAtualizacaoNota};
    // Must be set before Post, whose after-post handler then just records the note's number; the
    // guard puts the earlier value back on every way out.
    AdiaAtualizacaoNota = true;
    try {
        Q_Nota_Entrada.Post();
        db->StartTransaction();
        Q_Nota_Entrada.ApplyUpdates();
        ExecutaAtualizacaoPendente();
        db->Commit();
        Q_Nota_Entrada.CommitUpdates();
    } catch (...) {
        // Forgets the recorded number, so that a later save does not run the update for this
        // failed one.
        atualizacaoPendente_ = 0;
        // A refusal inside Post arrives here before the transaction was started, hence the test.
        if (db->InTransaction())
            db->Rollback();
        Q_Nota_Entrada.CancelUpdates();
        throw;
    }
}

void TF_NotasEntrada::b_imprime_notaClick(QObject*)
{
    F_Nota_Entrada_Impressao = ui::CreateForm<TF_Nota_Entrada_Impressao>(this);
    struct Libera {
        data::Query& nota;
        // Runs after the print routine as well as after a dismissed dialog, so the dialog is still
        // alive while the routine prints.
        ~Libera()
        {
            F_Nota_Entrada_Impressao->Free();
            F_Nota_Entrada_Impressao = nullptr;
            if (nota.State() == data::DataSetState::Edit)
                nota.CancelUpdates();
        }
    } libera{Q_Nota_Entrada};
    if (F_Nota_Entrada_Impressao->ShowModal() != ui::mrOk)
        return;
    try {
        const QVariant nome = U_NORVA::RetornaConfiguracao(QStringLiteral("imprime_nota_entrada"));
        const TRotinaImpressaoNota rotina = RotinaImpressaoNota(nome.isNull() ? QString() : nome.toString());
        // A null setting is looked up as an empty name. A missing routine and an ErroCarregandoDll
        // thrown by the routine itself end in the same message; other errors go on to the caller.
        if (!rotina)
            throw ErroCarregandoDll();
        rotina(*this, RDprint, Q_Nota_Entrada.FieldByName(QStringLiteral("sequencial_nota_entrada")).AsFloat());
    } catch (const ErroCarregandoDll&) {
        ui::MessageDlg(QStringLiteral("Não foi possível executar a impressão da nota!"), ui::MsgDlgType::Error, ui::mbOK);
    }
}

void TF_NotasEntrada::b_cancela_notaClick(QObject*)
{
    if (!Q_Nota_Entrada.Active() || Q_Nota_Entrada.IsEmpty())
        return;
    // Cancelling changes the invoice: the session must hold that right.
    U_NORVA::ExigeDireito(NO_Update, QStringLiteral("alterar"));
    if (ui::MessageDlg(QStringLiteral("Confirma o cancelamento da Nota de Entrada? "), ui::MsgDlgType::Information,
                       ui::mbYesNo)
        != ui::mrYes)
        return;
    Q_Nota_Entrada.Edit();
    Q_Nota_Entrada.FieldByName(QStringLiteral("situacao")).SetAsString(QStringLiteral("C"));
    Q_Nota_Entrada.FieldByName(QStringLiteral("descricao_situacao")).SetAsString(QStringLiteral("CANCELADA"));
    // A cancellation passes the same header checks as any save: a note without a document model,
    // for instance, is refused and its change undone.
    GravaNotaCorrente();
}

void TF_NotasEntrada::BtnImprime1Click(QObject*)
{
    auto* dialogo = ui::CreateForm<TF_RelNotasEntradaUnica>(this);
    struct Libera {
        ui::Form* f;
        ~Libera() { f->Free(); }
    } libera{dialogo};
    dialogo->ShowModal();
}

}  // namespace invoices
