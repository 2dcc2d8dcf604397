/*
 * Keeps a point-of-sale coupon's log and situation in the database and drives its CF-e through the
 * SAT client. Sending marks the coupon 'P' and hands it to TSAT; re-sending asks the SAT first and
 * sends only a coupon that is neither authorised nor cancelled there. Cancelling books the change
 * inside a TPassoCupom, then asks the SAT, and confirms or undoes the step by the answer. The
 * statements run on the connection named by BancoPontoDeVenda, which the step also uses, so log
 * writes made while a step is open belong to that step.
 */
#include "U_eDoc_Cupom.h"

#include "U_SAT.h"

#include "platform/data/Database.h"
#include "platform/data/Driver.h"
#include "platform/data/Errors.h"
#include "platform/data/Query.h"

#include <memory>

namespace edoc_manager {

using U_NORVA::TRetornoManager;

namespace {

QString pdv() { return QString::fromLatin1(BancoPontoDeVenda); }
QString mensagem(const std::exception& e) { return QString::fromUtf8(e.what()); }
QString traco() { return QString(40, QLatin1Char('-')); }

struct CupomSat {
    QString situacao, chave, numero;  // numero: the CF-e's, as the SAT gave it
};

// An unknown coupon gives three empty strings, so its situation matches no letter: CancelarCFe
// then refuses it and ReenviarCFe leaves its situation alone.
CupomSat lerCupom(double id)
{
    data::Query q(pdv());
    q.SQL.Add("SELECT SITUACAO, CHAVE_ACESSO, NUMERO_DOCUMENTO FROM NORVA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM");
    q.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(id);
    q.Open();
    if (q.IsEmpty()) return {};
    return {q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString()};
}

// MAX without GROUP BY returns one row even when no item matches, with a null in it, so it is the
// null test that decides.
int existeCST900(double id)
{
    data::Query q(pdv());
    q.SQL.Add("SELECT MAX(T.ID_CUPOM) EXISTE FROM NORVA_PDV.CUPOM_ITEM T WHERE T.ID_CUPOM = :P_ID_CUPOM AND T.ICMS_CST = '900'");
    q.ParamByName(QStringLiteral("P_ID_CUPOM")).SetAsFloat(id);
    q.Open();
    return !q.IsEmpty() && !q.Fields(0).IsNull() ? 1 : 0;
}

}  // namespace

// ---- a cancellation's step ----

namespace {
// The savepoint is set, rolled back to and released under this one name, so the calls must go on
// sharing it.
const std::string kPassoCupom = "CANCELAMENTO_CUPOM";
}

// Whether the transaction is the step's own is settled before anything starts: once
// StartTransaction has run, InTransaction could no longer tell the two cases apart.
TPassoCupom::TPassoCupom(data::Database& banco) : banco_(banco), propria_(!banco.InTransaction())
{
    if (propria_) banco_.StartTransaction();
    else banco_.connection().savepoint(kPassoCupom);
}

// The exception is swallowed because a destructor may run while another exception is unwinding,
// when a second one would end the program. After confirma or desfaz there is nothing left to do
// here.
TPassoCupom::~TPassoCupom()
{
    try {
        desfaz();
    } catch (const std::exception&) {
    }
}

void TPassoCupom::confirma()
{
    if (!aberto_) return;
    if (propria_) banco_.Commit();
    else banco_.connection().releaseSavepoint(kPassoCupom);
    // Cleared only once the commit or release has succeeded: if that throws, the step still counts
    // as open and desfaz can take it back.
    aberto_ = false;
}

void TPassoCupom::desfaz()
{
    if (!aberto_) return;
    // Cleared before the rollback, the reverse of confirma, so that a rollback that fails is not
    // tried again by the destructor.
    aberto_ = false;
    if (propria_) {
        // If the transaction has already been ended elsewhere, there is nothing left to roll back.
        if (banco_.InTransaction()) banco_.Rollback();
        return;
    }
    // Open readers finish first: what they read is taken back.
    banco_.beforeWrite();
    banco_.connection().rollbackToSavepoint(kPassoCupom);
    // Rolling back to a savepoint undoes the work done after it but keeps the savepoint itself,
    // hence the release.
    banco_.connection().releaseSavepoint(kPassoCupom);
}

TCupomPDV::TCupomPDV(TTipoConexao tipoConexao, TOrigemEnvio_Log origem) : tipoConexao_(tipoConexao), origem_(origem) {}

// ---- the coupon's log and situation ----

void TCupomPDV::registrarLog(const QString& Ocorrencia, ui::ProgressLog* mmFita, double idCupom, ui::Color cor,
                             bool negrito) const
{
    // "Gravar" is a command and not a message: it stores the tape as it stands and adds no line.
    // Other texts reach the database only for the two point-of-sale origins, and they join the
    // tape after the UPDATE, which therefore holds the lines before them.
    const bool gravar = Ocorrencia == QLatin1String("Gravar");
    const bool doPdv = origem_ == TOrigemEnvio_Log::oePDV || origem_ == TOrigemEnvio_Log::oeThreadEnvio;
    if ((doPdv || gravar) && idCupom > 0) {
        try {
            data::Query q(pdv());
            if (doPdv && mmFita) {
                // The whole tape replaces the column at each call, so repeated calls do not pile
                // up; the last branch, by contrast, appends.
                q.SQL.Add("UPDATE NORVA_PDV.CUPOM SET LOG_OPERACAO_VENDA = :log WHERE ID_CUPOM = :id_cupom");
                q.ParamByName(QStringLiteral("log")).SetAsString(mmFita->toPlainText());
            } else if (doPdv) {
                q.SQL.Add("UPDATE NORVA_PDV.CUPOM SET LOG_OPERACAO_ENVIO = :log WHERE ID_CUPOM = :id_cupom");
                q.ParamByName(QStringLiteral("log")).SetAsString(Ocorrencia);
            } else {
                // The manager adds its box to what the sale logged.
                q.SQL.Add("UPDATE NORVA_PDV.CUPOM SET LOG_OPERACAO_VENDA = CASE WHEN LOG_OPERACAO_VENDA IS NULL THEN :log "
                          "ELSE LOG_OPERACAO_VENDA || CHR(10) || :log END WHERE ID_CUPOM = :id_cupom");
                q.ParamByName(QStringLiteral("log")).SetAsString(mmFita ? mmFita->toPlainText() : QString());
            }
            q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(idCupom);
            q.ExecSQL();
        } catch (const std::exception& e) {
            throw data::DataError(QStringLiteral("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ") + mensagem(e));
        }
    }
    if (mmFita && !gravar) mmFita->AddLine(QStringLiteral("   ") + Ocorrencia, cor, negrito);
}

void TCupomPDV::setarSituacao(double id, const char* letra, const QString& falha)
{
    try {
        data::Query q(pdv());
        // The letter becomes part of the statement's text and only the coupon is a parameter, so
        // callers pass a fixed letter, as the two methods below do with 'P' and 'D'.
        q.SQL.Add(QStringLiteral("UPDATE NORVA_PDV.CUPOM SET SITUACAO = '%1' WHERE ID_CUPOM = :id_cupom").arg(QLatin1String(letra)));
        q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(id);
        q.ExecSQL();
    } catch (const data::Abort&) {
        // Caught first so that an Abort passes on unchanged; the general handler would turn it
        // into a DataError with a message.
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(falha + mensagem(e));
    }
}

void TCupomPDV::setarCupomProcessamento(double id)
{
    setarSituacao(id, "P", QStringLiteral("Problemas ao setar a situação da NFCe para Em Processamento!\r"));
}

void TCupomPDV::setarCupomDigitacao(double id)
{
    setarSituacao(id, "D", QStringLiteral("Problemas ao setar a situação da NFCe para Digitação\r"));
}

bool TCupomPDV::existeFechamentoCaixa(double id_cupom)
{
    data::Query q(pdv());
    // COUNT yields a row in every case, so no empty test is needed. A coupon created at 10:00 is
    // held by a closing of its point of sale at 10:00 or 18:00, but not by one at 09:00.
    q.SQL.Add("SELECT COUNT(*) FROM NORVA_PDV.FECHAMENTO F, NORVA_PDV.CUPOM C WHERE C.ID_CUPOM = :id_cupom "
              "AND F.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV AND F.DATA_FECHAMENTO >= C.CRIACAO_DATA");
    q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(id_cupom);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

QDateTime TCupomPDV::ServerDate()
{
    data::Query q(pdv());
    q.SQL.Add("SELECT SYSDATE \"Data\" FROM DUAL");
    q.Open();
    return q.FieldByName(QStringLiteral("Data")).AsDateTime();
}

QDateTime TCupomPDV::fDataServidor()
{
    try {
        return ServerDate();
    } catch (const std::exception&) {
        throw data::DataError(QStringLiteral("Erro ao buscar a Data Servidor"));
    }
}

void TCupomPDV::registrarCancelamentoCupom(const QString& dataCancelamento, const QString& motivo, const QString& usuario,
                                           double id_cupom, const QString& banco)
{
    try {
        data::Query q(banco);
        // Both updates travel as one PL/SQL block and run in a single call; :id_cupom occurs twice
        // in it but is bound once, by name.
        q.SQL.Add(" begin ");
        q.SQL.Add("   update norva_pdv.cupom c ");
        q.SQL.Add("      set c.situacao = 'C', ");
        // The mask must match the text CancelarCFe builds: in Qt, hh without an AM/PM mark is the
        // 24-hour clock, giving for example 15/03/2024 14:05:09.
        q.SQL.Add("          c.cancelamento_data = to_date(:data_cancelamento, 'DD/MM/YYYY HH24:MI:ss'), ");
        q.SQL.Add("          c.cancelamento_motivo = :motivo, ");
        q.SQL.Add("          c.cancelamento_user = :usuario, ");
        q.SQL.Add("          c.situacao_ws_offline = 'P' ");
        q.SQL.Add("    where c.id_cupom = :id_cupom; ");
        q.SQL.Add("   update norva_pdv.cupom_recebimento r ");
        q.SQL.Add("      set r.recebimento_enviado = 0 ");
        q.SQL.Add("    where r.id_cupom = :id_cupom ");
        // Only store-credit receipts were passed on to be settled: each receipt by its own form.
        q.SQL.Add("      and exists (select 1 from norva_pdv.forma_pagamento f ");
        q.SQL.Add("                   where f.id_forma_pagamento = r.id_forma_pagamento ");
        q.SQL.Add("                     and f.codigo_forma_pgto_sefaz = '05'); ");
        q.SQL.Add(" end; ");
        q.ParamByName(QStringLiteral("data_cancelamento")).SetAsString(dataCancelamento);
        q.ParamByName(QStringLiteral("motivo")).SetAsString(motivo);
        q.ParamByName(QStringLiteral("usuario")).SetAsString(usuario);
        q.ParamByName(QStringLiteral("id_cupom")).SetAsFloat(id_cupom);
        q.ExecSQL();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(mensagem(e));
    }
}

// ---- CF-e SAT ----

TRetornoManager TCupomPDV::EnviarCFeSAT(ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                        double id_Cupom) const
{
    auto log = [&](const QString& t, ui::Color cor = ui::clBlack, bool negrito = false) {
        registrarLog(t, mmFita, id_Cupom, cor, negrito);
    };
    // A station without its communication parameters raises here, before any line.
    TSAT sat(id_Cupom, tipoConexao_);
    TNFCe cfe;
    cfe.id_NFCe = id_Cupom;
    cfe.TipoEnvio = TTipoEnvioNFCe::TeCFE;
    TRetornoManager r;
    // Set before the try, so that a send that throws still returns a result tied to its coupon.
    r.id_documento = id_Cupom;
    log(QString());
    log(traco());
    log(QStringLiteral("Início do Envio da CFe ao SAT"));
    log(QStringLiteral(" "));
    if (!sat.avisoEndereco().isEmpty()) log(sat.avisoEndereco(), ui::clMaroon);
    try {
        // Nothing in this method takes the 'P' back after a failure; ReenviarCFe turns it into 'D'
        // before it sends again.
        setarCupomProcessamento(id_Cupom);
        const int cst900 = existeCST900(id_Cupom);
        log(QStringLiteral("   Enviando arquivo..."));
        r = sat.enviarCFESat(cst900, cfe, sat.parametros(), mmFita);
        log(QStringLiteral("   Aguardando retorno do SAT..."));
        log(QStringLiteral("   Processando retorno do SAT..."));
        // The colour depends on the letter and on the form of issue. 'A' is green for any form;
        // 'R' is red with codigo 1 but green with codigo 2; a letter other than A, R and C, or
        // none, is red whatever the form.
        const QString s = r.situacao;
        if (s == QLatin1String("A")) log(QStringLiteral("   ") + r.descricaoRetorno, ui::clGreen, true);
        else if (FormaEmissaoSelecionada.codigo == 1
                 || (s != QLatin1String("R") && s != QLatin1String("A") && s != QLatin1String("C")))
            log(QStringLiteral("   ") + r.descricaoRetorno, ui::clRed, true);
        // In contingency a coupon the SAT holds back is issued all the same.
        else log(QStringLiteral("   ") + r.descricaoRetorno, ui::clGreen, true);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        r.descricaoRetorno = mensagem(e);
        log(QStringLiteral("   ") + r.descricaoRetorno, ui::clRed, true);
    }
    log(QStringLiteral(" "));
    log(QStringLiteral("Término do Envio da CFe ao SAT"));
    log(traco());
    return r;
}

bool TCupomPDV::ReenviarCFe(ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, double idCupom) const
{
    // Stays at its defaults when the SAT does not have the coupon, so the test for 'A' or 'C'
    // below fails and the coupon is sent.
    TRetornoManager consultado;
    try {
        TSAT sat(idCupom, tipoConexao_);
        if (!sat.avisoEndereco().isEmpty()) registrarLog(sat.avisoEndereco(), mmFita, idCupom, ui::clMaroon);
        consultado = sat.ConsultarCFeSAT();
    } catch (const TRegistroNaoEncontrado& e) {
        // Not at the SAT: it goes again below.
        registrarLog(e.message(), mmFita, idCupom);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(mensagem(e));
    }
    // Either letter ends the call with true and without sending, which keeps a coupon the SAT
    // already has from being issued twice.
    if (consultado.situacao == QLatin1String("A") || consultado.situacao == QLatin1String("C")) {
        registrarLog(QStringLiteral("Atualização realizada!"), mmFita, idCupom);
        registrarLog(consultado.descricaoRetorno, mmFita, idCupom);
        return true;
    }
    if (lerCupom(idCupom).situacao == QLatin1String("P")) setarCupomDigitacao(idCupom);
    return EnviarCFeSAT(mmFita, FormaEmissaoSelecionada, idCupom).situacao == QLatin1String("A");
}

void TCupomPDV::CancelarCFe(const QString& chave_Acesso, const QString& Justificativa, const QString& UserName,
                            ui::ProgressLog* mmFita, double id_Cupom) const
{
    auto log = [&](const QString& t, ui::Color cor = ui::clBlack, bool negrito = false) {
        registrarLog(t, mmFita, id_Cupom, cor, negrito);
    };
    // Declared outside the try so that both handlers can undo it. It is still null when a failure
    // comes before the step begins, which the lambda allows for. The SAT client is made inside the
    // try, so here, unlike in EnviarCFeSAT, a station without its parameters ends in the error
    // box.
    std::unique_ptr<TPassoCupom> passo;
    auto desfaz = [&] {
        if (passo) passo->desfaz();
    };
    std::unique_ptr<TSAT> sat;
    try {
        sat = std::make_unique<TSAT>(id_Cupom, tipoConexao_);
        log(traco());
        log(QStringLiteral("Cancelando CFe..."));
        if (!sat->avisoEndereco().isEmpty()) log(sat->avisoEndereco(), ui::clMaroon);
        const CupomSat cupom = lerCupom(id_Cupom);
        if (cupom.situacao != QLatin1String("A")) {
            ui::MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"),
                           ui::MsgDlgType::Warning, ui::mbOK);
        } else {
            data::Database* banco = data::Database::find(pdv());
            if (!banco) throw data::DataError(QStringLiteral("Atenção! A conexão do PDV não foi informada."));
            passo = std::make_unique<TPassoCupom>(*banco);
            // Raised inside the step, so the handler below undoes, shows and logs it like the
            // other failures.
            if (existeFechamentoCaixa(id_Cupom)) throw data::DataError(QStringLiteral("Fechamento de caixa já realizado."));
            registrarCancelamentoCupom(fDataServidor().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), Justificativa, UserName,
                                       id_Cupom, pdv());
            // The stored key wins; the caller's serves only when the coupon has none.
            // Justificativa goes into the booking alone, as the SAT is given a fixed text.
            const QString chave = cupom.chave.isEmpty() ? chave_Acesso : cupom.chave;
            const TRetornoManager r = sat->CancelarCFESAT(chave, QStringLiteral("Cancelamento da CFe."));
            if (r.situacao == QLatin1String("C")) {
                // For a point-of-sale origin this log write runs on the step's connection, so it
                // is confirmed together with the booking.
                log(QStringLiteral("   CF-e cancelado nº %1, chave %2.").arg(cupom.numero.trimmed(), chave.trimmed()), ui::clGreen,
                    true);
                passo->confirma();
            } else {
                log(QStringLiteral("   ") + r.descricaoRetorno, ui::clRed, true);
                desfaz();
            }
        }
    } catch (const data::Abort&) {
        desfaz();
        throw;
    } catch (const std::exception& e) {
        // Undone before the box opens, so that a transaction of the step's own does not stay open
        // while the user reads it, and before the log, whose write would otherwise be taken back
        // as well.
        desfaz();
        ui::MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ") + mensagem(e), ui::MsgDlgType::Error,
                       ui::mbOK);
        log(QStringLiteral("   ") + mensagem(e), ui::clRed, true);
    }
    log(traco());
}

}  // namespace edoc_manager
