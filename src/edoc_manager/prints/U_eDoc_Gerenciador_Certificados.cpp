// "Certificados": the sanitary-inspection certificate or transit guide of each selected note,
// through the printing form, which reads the selection at its current row.

#include "U_eDoc_Gerenciador.h"

#include "printing/U_Rel_Nota_Avulsa_Certificado_Sanitario.h"

namespace edoc_manager {

void TF_eDoc_Gerenciador::BtnCertificadosClick(QObject*)
{
    verificaSelecaoAutorizada(*selecionarNFe());
    imprimirCertificados();
}

void TF_eDoc_Gerenciador::imprimirCertificados()
{
    for (Q_NFeSelecionada.First(); !Q_NFeSelecionada.Eof(); Q_NFeSelecionada.Next()) {
        auto* f = ui::CreateForm<printing::TF_Rel_Nota_Avulsa_Certificado_Inspecao>(
            this, Q_NFeSelecionada, [this](const QString& t, ui::Color c) { exibirLog(t, c); }, impressoraLocal());
        struct Libera {
            ui::Form* f;
            ~Libera() { f->Free(); }
        } libera{f};
        f->ShowModal();
    }
}

}  // namespace edoc_manager
