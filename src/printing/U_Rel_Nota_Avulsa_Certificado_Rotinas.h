#pragma once
// The print routines of the sanitary-inspection certificate and the transit guide, looked up
// by the name the installation configures (NORVA.CONFIG_NORVA: imprime_certificado_inspecao,
// imprime_guia_transito), and the page each routine name prints on.

#include <QString>
#include <QStringList>

#include <functional>

namespace platform::report {
class TextPrinter;
}

namespace printing {

class TF_Rel_Nota_Avulsa_Certificado_Inspecao;

// Prints the form's document into its text printer, between the job's opening and closing.
using RotinaImpressaoCertificado = std::function<void(TF_Rel_Nota_Avulsa_Certificado_Inspecao&)>;

// The routine of that name (trimmed, case-sensitive); null when the module has none.
const RotinaImpressaoCertificado* ProcuraRotinaImpressao(const QString& nome);
QStringList NomesRotinasImpressao();

// Lines, columns, lines per inch and characters per inch of the page the routine prints on;
// a routine not listed keeps what the printer has (after the guide's 44 x 136).
// comestivel: whether the note's products are edible, asked only by the routines whose page
// depends on it.
void AplicaGeometriaGuia(const QString& rotina, platform::report::TextPrinter& rd, const std::function<int()>& comestivel);
void AplicaGeometriaCertificado(const QString& rotina, platform::report::TextPrinter& rd);

}  // namespace printing
