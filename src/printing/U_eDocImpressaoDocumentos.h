#pragma once
// "Impressão de Documentos" of the CT-e tab: the companions of the CT-e the manager put under
// NORVA.CLAUSULA_IN key 16 — the freight contract ("CO") and the paying party's declarations
// ("DE") from document models, the freight letter ("CA") and the trip's fuelling statement
// ("AB") from the manager's own reports, which the form asks of the manager that opened it.
// Each model document reads its CT-e from key 17.

#include "printing/U_ImprimeDocumento.h"

#include "platform/data/DataSource.h"

#include <functional>

namespace printing {

// What the form asks of the manager that opened it; each takes whether to print (true) or preview.
struct RelatoriosGerenciador {
    std::function<void(bool p_imprimir)> imprimeCartaFrete;
    std::function<void(bool p_imprimir)> previewAbastecimentoViagem;
};

class TF_eDocImpressaoDocumentos : public framework::TF_Print_Form5 {
    Q_OBJECT
public:
    TF_eDocImpressaoDocumentos(QObject* owner, RelatoriosGerenciador gerenciador);
    ~TF_eDocImpressaoDocumentos() override;

    platform::ui::CheckBox* chkCartaFrete = nullptr;
    platform::ui::CheckBox* chkAbastecimento = nullptr;
    platform::ui::CheckBox* chkContrato = nullptr;
    platform::ui::CheckBox* chkDeclaracao = nullptr;
    platform::data::Query& ppQ_Reports = Own<platform::data::Query>(QStringLiteral("ppQ_Reports"), QStringLiteral("Data_Base"));

    // Number of model documents started in the current run.
    int cont = 0;
    // The files the last run wrote, in order.
    QStringList Documentos;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void B_VisualizaClick(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;

    void CriaFontesDados(double ID);
    void RemoveFontesDados(double ID);

private:
    void produz(bool imprimir);
    void documentoDoModelo(bool imprimir);

    RelatoriosGerenciador gerenciador_;
    struct Fonte {
        QString nome, mestre;
        std::unique_ptr<platform::data::Query> consulta;
        std::unique_ptr<platform::data::DataSource> fonte;
    };
    std::vector<Fonte> fontes_;
};

extern TF_eDocImpressaoDocumentos* F_eDocImpressaoDocumentos;

}  // namespace printing
