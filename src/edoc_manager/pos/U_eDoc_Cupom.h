#pragma once
// A point of sale's coupon as both managers keep it on the point-of-sale connection the caller
// hands over (BancoPontoDeVenda): its log, its situation, the cash closings that freeze it,
// the cancellation booking, and its send, re-send and cancellation as a CF-e through the SAT
// of its station. The in-process manager and the document-server manager run these same
// operations for their point-of-sale callers.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Nativo_Manager.h"
#include "framework/U_NORVA.h"
#include "platform/ui/Controls.h"

#include <QDateTime>

namespace platform::data {
class Database;
}

namespace edoc_manager {

// A cancellation's writes on the point-of-sale connection: a transaction of its own, or a
// savepoint when the caller already holds one, so that undoing the step takes back only what
// the step wrote and confirming it leaves the caller's transaction to the caller. Undone when
// it goes out of scope neither confirmed nor undone.
class TPassoCupom {
public:
    explicit TPassoCupom(platform::data::Database& banco);
    ~TPassoCupom();
    TPassoCupom(const TPassoCupom&) = delete;
    TPassoCupom& operator=(const TPassoCupom&) = delete;
    void confirma();
    void desfaz();

private:
    platform::data::Database& banco_;
    bool propria_;
    bool aberto_ = true;
};

class TCupomPDV {
public:
    // `tipoConexao` says where the SAT client reads the station; `origem` who drives the
    // operations (the coupon's own log columns are written for a point of sale's callers).
    TCupomPDV(TTipoConexao tipoConexao, TOrigemEnvio_Log origem);

    // A line on the tape (in the colour given) after the coupon's log is written.
    void registrarLog(const QString& Ocorrencia, ui::ProgressLog* mmFita, double idCupom, ui::Color cor = ui::clBlack,
                      bool negrito = false) const;
    // One letter into the coupon's SITUACAO; a failure raises `falha` followed by the error.
    static void setarSituacao(double idCupom, const char* letra, const QString& falha);
    static void setarCupomProcessamento(double idCupom);
    static void setarCupomDigitacao(double idCupom);
    // A cash closing of the coupon's point of sale at or after the coupon's creation.
    static bool existeFechamentoCaixa(double idCupom);
    static QDateTime ServerDate();
    // ServerDate with its failure as "Erro ao buscar a Data Servidor".
    static QDateTime fDataServidor();
    // The coupon marked cancelled (its receipts to be passed on again when store credit is an
    // active payment form), on the database named; it commits nothing.
    static void registrarCancelamentoCupom(const QString& dataCancelamento, const QString& motivo, const QString& usuario,
                                           double id_cupom, const QString& banco);

    // ---- the coupon as a CF-e through its station's SAT ----
    // The coupon goes 'P' and is sent; every failure after the SAT client was made ends as a
    // red line and the result's description.
    U_NORVA::TRetornoManager EnviarCFeSAT(ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                          double id_Cupom) const;
    // The SAT's state of the coupon recorded, or the coupon sent again when the SAT has it
    // neither authorised nor cancelled; true when it ends authorised (or the SAT had it so).
    bool ReenviarCFe(ui::ProgressLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, double idCupom) const;
    // Booked in a step of the point-of-sale connection (TPassoCupom) before the SAT is asked, so
    // that a refusal leaves the coupon authorised, also inside the caller's transaction.
    // Failures: an error box, red, undone.
    void CancelarCFe(const QString& chave_Acesso, const QString& Justificativa, const QString& UserName,
                     ui::ProgressLog* mmFita, double id_Cupom) const;

private:
    TTipoConexao tipoConexao_;
    TOrigemEnvio_Log origem_;
};

}  // namespace edoc_manager
