#pragma once
// "Inutilização CTe": voids a range of CT-e numbers of a series for an issuing carrier, through
// the document-manager server only (the authority no longer voids CT-e numbers itself), and
// keeps every granted voiding in norva_fis.cte_inutilizacao, listed below the entry for the
// chosen carrier. The checks of the entry and of the server's reply are the NF-e dialog's.

#include "edoc_control/ClienteManager.h"

#include "framework/C_DetailGrid5.h"

#include "platform/data/DataSource.h"
#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"

#include <vector>

namespace edoc_control {

class TF_Inutilizacao_CTe : public framework::TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_Inutilizacao_CTe(QObject* owner = nullptr);

    void FormShow(QObject* Sender);
    void B_GravaClick(QObject* Sender);
    void inutiliza();
    void executarInutilizacao(const QString& inicial, const QString& final, double empresa, const QString& serie,
                              const QString& motivo);
    // The protocol before the first blank, the next word dropped, the rest the message; the
    // row written with the protocol and a new entry begun.
    void validaRetornoInutilizacao(const QString& retorno);
    // The chosen company's own carrier (the issuing carrier with the company's CNPJ) as emitter.
    void setarEmitenteDefault();
    void atualizaGrid();
    void DBLookupComboBox1CloseUp(QObject* Sender);
    void edtEmitenteExit(QObject* Sender);
    void sbEmitenteClick(QObject* Sender);

    // The company chosen (0: none) and the emitter of the entry row (0: none).
    double empresa() const;
    double idEntidadeEmit() const { return idEntidadeEmit_; }
    double idInutilizacao() const { return id_; }

    platform::ui::ComboBox* DBLookupComboBox1 = nullptr;
    platform::ui::Edit *edtEmitente = nullptr, *edtSerie = nullptr, *edtFaixaInicial = nullptr, *edtFaixaFinal = nullptr,
                       *edtMotivo = nullptr;
    platform::ui::SpeedButton* sbEmitente = nullptr;
    platform::ui::Label* lblNomeEmitente = nullptr;
    platform::ui::DBGrid* grdInutilizacoes = nullptr;
    platform::data::Query& Q_Empresa = Own<platform::data::Query>("Q_Empresa");
    platform::data::Query& Q_Inutilizacoes = Own<platform::data::Query>("Q_Inutilizacoes");
    platform::data::DataSource& DS_Inutilizacoes = Own<platform::data::DataSource>("DS_Inutilizacoes", &Q_Inutilizacoes);
    // The client of the server (its time-outs are settings of the tests).
    TClienteManager IdHTTP1;

private:
    void novaLinha();
    std::vector<double> empresas_;
    double id_ = 0, idEntidadeEmit_ = 0, transportadoraPropria_ = 0;
    bool carregando_ = false;
};

}  // namespace edoc_control
