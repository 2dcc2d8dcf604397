// A point of sale's coupon as a CF-e through its station's SAT, for a point-of-sale caller:
// the send, the re-send after the SAT's state was read, and the cancellation with its
// bookkeeping in one transaction of the point-of-sale connection.

#include "edoc_manager/U_SAT.h"
#include "edoc_manager/U_eDoc_Nativo.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"

namespace edoc_manager {

using U_NORVA::TRetornoManager;

namespace {

// The queries here and the Database::find in CancelarCFe use this one name, so the reads and the
// transaction are on the same connection.
QString pdvSat() { return QString::fromLatin1(BancoPontoDeVenda); }
QString mensagem(const std::exception& e) { return QString::fromUtf8(e.what()); }
QString linhaSat() { return QString(40, QLatin1Char('-')); }

// The coupon's situation and key as they stand on the point-of-sale connection.
struct CupomSat {
    QString situacao, chave;
};

// A coupon that is not found gives two empty strings. These match no situation letter, so
// ReenviarCFe then answers false and CancelarCFe shows its warning.
CupomSat lerCupomSat(double id)
{
    data::Query q(pdvSat());
    q.SQL.Add("SELECT SITUACAO, CHAVE_ACESSO FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM");
    q.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(id);
    q.Open();
    if (q.IsEmpty()) return {};
    return {q.Fields(0).AsString(), q.Fields(1).AsString()};
}

// MAX without a GROUP BY gives one row even when no item matches, so there is no IsEmpty test. For
// coupon 1234 with an item of CST 900 the row holds 1234 and the result is 1.
int existeCST900(double id)
{
    data::Query q(pdvSat());
    q.SQL.Add("SELECT MAX(ID_CUPOM) EXISTE FROM NORVA_PDV.CUPOM_ITEM WHERE ID_CUPOM = :P_ID_CUPOM AND ICMS_CST = '900'");
    q.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(id);
    q.Open();
    return q.Fields(0).AsFloat() > 0 ? 1 : 0;
}

}  // namespace

// Failures do not leave this method, except Abort: they come back as the text in descricaoRetorno
// and as a red line in the log. A caller has to look at situacao, where "A" alone means
// authorised.
TRetornoManager TF_eDoc_Nativo::EnviarCFeSAT(ui::ProgressLog* mmFita, const TFormaEmissao&, TTipoEnvioNFCe, double id_Cupom)
{
    auto log = [&](const QString& t, ui::Color cor = ui::clBlack, bool negrito = false) {
        RegistrarLogNFCe(t, mmFita, id_Cupom, cor, negrito);
    };
    TRetornoManager r;
    // Set before the try, so that the result names the coupon even when the TSAT cannot be
    // created.
    r.id_documento = id_Cupom;
    try {
        TSAT sat(id_Cupom, FtipoConexao);
        log(QStringLiteral("Início do Envio da CFe ao SAT"));
        TNFCe cfe;
        cfe.id_NFCe = id_Cupom;
        cfe.TipoEnvio = TTipoEnvioNFCe::TeCFE;
        // The reply replaces the whole of r, the id set above included.
        r = sat.enviarCFESat(existeCST900(id_Cupom), cfe, sat.parametros(), mmFita);
        if (r.situacao == QLatin1String("A")) log(QStringLiteral("   Autorizado o uso da CFe"), ui::clGreen, true);
        else log(QStringLiteral("   ") + r.descricaoRetorno, ui::clRed, true);
    } catch (const data::Abort&) {
        // An Abort leaves at once, without the closing line in the log.
        throw;
    } catch (const std::exception& e) {
        r.descricaoRetorno = mensagem(e);
        log(QStringLiteral("   ") + r.descricaoRetorno, ui::clRed, true);
    }
    log(QStringLiteral("Término do Envio da CFe ao SAT"));
    return r;
}

// Asks the SAT first and sends only a coupon it neither authorised nor cancelled. True means that
// the SAT already had the coupon in one of these two states, or that the coupon stands as "A"
// after the new send.
bool TF_eDoc_Nativo::ReenviarCFe(ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe,
                                 const QString&, double idCupom)
{
    TRetornoManager consultado;
    try {
        TSAT sat(idCupom, FtipoConexao);
        consultado = sat.ConsultarCFeSAT();
    } catch (const TRegistroNaoEncontrado& e) {
        // Not at the SAT: it goes again below.
        RegistrarLogNFCe(e.message(), mmFita, idCupom);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The state at the SAT is unknown here, so the method ends with the error and sends
        // nothing.
        throw data::DataError(mensagem(e));
    }
    // When the coupon was not found, consultado is still as constructed, matches neither letter
    // and the send follows.
    if (consultado.situacao == QLatin1String("A") || consultado.situacao == QLatin1String("C")) {
        RegistrarLogNFCe(QStringLiteral("Atualização realizada!"), mmFita, idCupom);
        RegistrarLogNFCe(consultado.descricaoRetorno, mmFita, idCupom);
        return true;
    }
    // A coupon left in "P" is taken out of that situation before it is sent again.
    if (lerCupomSat(idCupom).situacao == QLatin1String("P")) setarCupomDigitacao(idCupom);
    EnviarCFeSAT(mmFita, FormaEmissaoSelecionada, TTipoEnvioNFCe::TeCFE, idCupom);
    // EnviarCFeSAT turns failures into a text, so success is judged by the situation read again
    // from the database and not by its result.
    return lerCupomSat(idCupom).situacao == QLatin1String("A");
}

// Order of the work: check the situation, open or join a transaction, book the cancellation, ask
// the SAT, then commit or roll back. Errors other than Abort end in a dialog and the log, so the
// caller gets no exception from them.
void TF_eDoc_Nativo::CancelarCFe(const QString& chave_Acesso, const QString& Justificativa, TTipoEnvioNFCe,
                                 const QString& UserName, ui::ProgressLog* mmFita, double id_Cupom)
{
    auto log = [&](const QString& t, ui::Color cor = ui::clBlack, bool negrito = false) {
        RegistrarLogNFCe(t, mmFita, id_Cupom, cor, negrito);
    };
    data::Database* banco = nullptr;
    bool minhaTransacao = false;
    auto desfaz = [&] {
        // minhaTransacao becomes true only after banco was found, so the null pointer is never
        // followed here.
        if (minhaTransacao && banco->InTransaction()) banco->Rollback();
    };
    // Declared outside the try, so that the object lives on through the rollback in the handlers.
    std::unique_ptr<TSAT> sat;
    try {
        sat = std::make_unique<TSAT>(id_Cupom, FtipoConexao);
        log(linhaSat());
        log(QStringLiteral("Cancelando CFe..."));
        const CupomSat cupom = lerCupomSat(id_Cupom);
        if (cupom.situacao != QLatin1String("A")) {
            ui::MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"),
                           ui::MsgDlgType::Warning, ui::mbOK);
        } else {
            banco = data::Database::find(pdvSat());
            if (!banco) throw data::DataError(QStringLiteral("Atenção! A conexão do PDV não foi informada."));
            // A transaction already open belongs to the caller: it is joined, and neither the
            // commit nor the rollback is done here.
            minhaTransacao = !banco->InTransaction();
            if (minhaTransacao) banco->StartTransaction();
            // Thrown inside the try, so the handler below also ends the transaction just started.
            if (existeFechamentoCaixa(id_Cupom)) throw data::DataError(QStringLiteral("Fechamento de caixa já realizado."));
            // Booked in the transaction, so that a cancellation the SAT refuses leaves the
            // coupon authorised.
            registrarCancelamentoCupom(fDataServidor().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), Justificativa, UserName,
                                       id_Cupom, pdvSat());
            // The key stored with the coupon wins; the caller's key serves only when the stored
            // one is empty.
            const TRetornoManager r =
                sat->CancelarCFESAT(cupom.chave.isEmpty() ? chave_Acesso : cupom.chave, QStringLiteral("Cancelamento da CFe."));
            if (r.situacao == QLatin1String("C")) {
                log(QStringLiteral("   Evento Registrado e Vinculado a CFe!"), ui::clGreen, true);
                if (minhaTransacao) banco->Commit();
            } else {
                log(QStringLiteral("   ") + r.descricaoRetorno, ui::clRed, true);
                desfaz();
            }
        }
    } catch (const data::Abort&) {
        desfaz();
        throw;
    } catch (const std::exception& e) {
        // Rolled back before the dialog, so that no transaction of this method stays open while
        // the message waits for the user.
        desfaz();
        ui::MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ") + mensagem(e), ui::MsgDlgType::Error,
                       ui::mbOK);
        log(QStringLiteral("   ") + mensagem(e), ui::clRed, true);
    }
    log(linhaSat());
}

}  // namespace edoc_manager
