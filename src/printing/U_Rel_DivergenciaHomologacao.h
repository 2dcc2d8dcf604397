#pragma once
// "Divergências Homologação Boleto": the configuration values of a homologated bank account
// that changed since the bank approved it, as the last homologation check recorded them,
// with the account, the species, the title and the company they belong to; previewed.

#include "framework/C_Filter.h"

#include "platform/data/Query.h"
#include "platform/report/Report.h"

#include <QImage>

namespace printing {

class TF_Rel_DivergenciaHomologacao : public framework::TFilter {
    Q_OBJECT
public:
    explicit TF_Rel_DivergenciaHomologacao(QObject* owner = nullptr);

    // The divergences read again and previewed; the query is closed afterwards, also after an error.
    void Pr_ImprimeDivergenciaHomologacao();
    // The company logo, loaded once per form while the logo is shown; a failure leaves it empty.
    void ppR_DivergenciaHomologacaoBeforePrint(platform::report::Report& Report);

    platform::data::Query& Q_DivergenciaHomologacaoBoleto = Own<platform::data::Query>("Q_DivergenciaHomologacaoBoleto");
    platform::report::Report ppR_DivergenciaHomologacao;
    // The header's user and title labels, filled by the preview.
    QString UsuarioRelatorio, TituloRelatorio;

private:
    void montaRelatorio();
    bool logoCarregado_ = false;
};

// After a homologated configuration was found changed: the divergence report previewed.
void MostraDivergenciasHomologacao(QObject* owner);

}  // namespace printing
