#pragma once
// "Inutilização": voids a range of NF-e or NFS-e numbers of a series, through the
// document-manager server or, for the NF-e of a company that does not use it, through the
// in-process NF-e component (the manager's InutilizarNFe), and keeps every granted voiding
// in norva_mat.inutilizacao_nfe, listed below the entry.

#include "edoc_control/ClienteManager.h"
#include "edoc_control/U_ControleTipoDocumento.h"

#include "framework/C_DetailGrid5.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"

#include <functional>
#include <optional>

namespace edoc_control {

// The checks of a range before anything is sent, in the order the dialogs make them: the
// message of the first that fails (an error, or a warning for the inverted range), or
// nothing. `emitente` is checked only when given (the CT-e's issuing carrier).
struct TFalhaFaixa {
    QString mensagem;
    bool aviso = false;
};
std::optional<TFalhaFaixa> VerificaFaixaInutilizacao(const QString& inicial, const QString& final, const QString& serie,
                                                     const QString& motivo, const std::optional<QString>& emitente = {});

// A granted voiding is stored only with its protocol: DataError saying so when it came without.
void ExigeProtocoloInutilizacao(const QString& protocolo);
// Refuses (DataError naming the stored range and its protocol) a range that overlaps one
// already voided in `tabela` for the series, among the rows `filtro` selects (its parameters
// in `valores`), so that it is never sent again.
void RecusaFaixaJaInutilizada(const QString& tabela, const QString& filtro,
                              const QList<QPair<QString, double>>& valores, const QString& serie,
                              const QString& inicial, const QString& final);

// What both voiding dialogs share: the history grid's columns, the confirmation before a
// voiding, the entry's check before `executa` (its escaping error raised again as "Problemas
// ao Inutilizar numeração!") and the error box of a failed request.
void ColunasInutilizacoes(platform::ui::DBGrid& grade);
bool ConfirmaInutilizacao();
void InutilizaFaixa(const std::optional<TFalhaFaixa>& falha, const std::function<void()>& executa);
void FalhaInutilizacao(const std::exception& e);

class TF_Inutilizacao_eDoc : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    // The voiding of an NF-e range through the in-process component: year, CNPJ, model,
    // series, first and last number, justification.
    using TInutilizadorNFe = std::function<TRetornoManager(const QString&, const QString&, const QString&, const QString&,
                                                            const QString&, const QString&, const QString&)>;

    explicit TF_Inutilizacao_eDoc(QObject* owner = nullptr);

    // 1 voids NFS-e numbers, 0 NF-e numbers; kept for the whole module.
    static void setarTipoInutilizacao(double pnota_servico_eletronica);
    static double tipoInutilizacao();
    static void setarProtocolo(const QString& numero_protocolo);
    static void setarRetorno(const QString& retorno_edoc);
    static QString protocolo();
    static QString retorno();
    // The in-process manager's voiding, used when the company does not work through the server.
    void setarInutilizadorNFe(TInutilizadorNFe f) { inutilizadorNFe_ = std::move(f); }

    void FormShow(QObject* Sender);
    void B_GravaClick(QObject* Sender);
    void inutiliza();
    void executarInutilizacao(const QString& inicial, const QString& final, double empresa, const QString& serie,
                              const QString& motivo);
    void validaException(const QString& retorno) const { validaInutilizacao(retorno, IdHTTP1.Delimitador()); }
    void validaRetornoInutilizacao(const QString& retorno);
    void gravarXMLInutilizacao(int id, const QString& xml);

    platform::ui::Edit *edtSerie = nullptr, *edtFaixaInicial = nullptr, *edtFaixaFinal = nullptr, *edtMotivo = nullptr;
    platform::ui::ComboBox* cmbOperacao = nullptr;
    platform::ui::DBGrid* grdInutilizacoes = nullptr;
    platform::data::Query& Q_Inutilizacoes = Own<platform::data::Query>("Q_Inutilizacoes");
    platform::data::DataSource& DS_Inutilizacoes = Own<platform::data::DataSource>("DS_Inutilizacoes", &Q_Inutilizacoes);
    // The client of the server path (its time-outs are settings of the tests).
    TClienteManager IdHTTP1;

    // The row begun by the first change of an entry field (0: none yet).
    double idInutilizacao() const { return id_; }
    int indicadorOperacao() const { return operacao_; }

private:
    void campoAlterado();
    void abrirHistorico();
    // Writes the begun row with its protocol and starts afresh; the row's key.
    int gravarLinha(const QString& protocolo);
    void limparEntrada();

    TInutilizadorNFe inutilizadorNFe_;
    double id_ = 0;
    int operacao_ = 1;
    double empresa_ = 0;
    bool limpando_ = false;
};

}  // namespace edoc_control
