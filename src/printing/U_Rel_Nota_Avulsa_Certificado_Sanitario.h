#pragma once
// "Parâmetros de Impressão do Certificado / Guia": the sanitary-inspection certificate or the
// transit guide of one note, printed on a text printer. The note is the current row of the
// selection the opening manager hands over; progress goes to the manager's log.

#include "platform/data/DataSet.h"
#include "platform/report/TextPrinter.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <functional>

namespace printing {

class TF_Rel_Nota_Avulsa_Certificado_Inspecao : public platform::ui::Form {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& texto, platform::ui::Color cor)>;

    // selecao: the manager's selected-document query, read at its current row (ID_NOTA_FISCAL).
    TF_Rel_Nota_Avulsa_Certificado_Inspecao(QObject* owner, platform::data::DataSet& selecao, Log log,
                                            const QString& impressora);

    enum Documento { Certificado = 0, Guia = 1 };

    // Lays out the chosen document of the note into RDprint through the print routine the
    // configuration names for its kind; false, after the error dialog, when the module has
    // no routine of that name.
    bool montaDocumento();
    // The routine's name for the chosen kind, from the configuration.
    QString rotinaConfigurada() const;
    // The module's own layout of the certificate or the guide, for its print routines.
    void imprimeDocumentoPadrao(bool guia);
    void btnImprimirClick(QObject* Sender);

    platform::ui::RadioGroup* rgDocumento = nullptr;
    platform::ui::Label* lblImpressora = nullptr;
    platform::ui::ComboBox* cmbImpressora = nullptr;
    platform::ui::Button* btnImprimir = nullptr;
    platform::ui::Button* btnFechar = nullptr;
    platform::report::TextPrinter& RDprint = Own<platform::report::TextPrinter>(QStringLiteral("RDprint"));
    // The program that takes raw jobs to the print queue.
    QString ProgramaImpressao = QStringLiteral("lp");

private:
    platform::data::DataSet& selecao_;
    Log log_;
};

}  // namespace printing
