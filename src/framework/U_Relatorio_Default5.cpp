/*
 * Builds a report frame that asks for the logo at two moments, before the report and before its
 * header band; both share QRImage1Tag, so the first that finds the picture visible makes the only
 * attempt.
 */
#include "framework/U_Relatorio_Default5.h"

namespace framework {

namespace report = platform::report;

TF_Relatorio_Default5::TF_Relatorio_Default5()
    : QRShape2(LinhaCabecalho(PageHeader(), BandWidth())), ShapeRodape(LinhaRodape(PageFooter(), BandWidth()))
{
    Title = QStringLiteral("Visualização");
    PrintIfEmpty = true;
    BeforePrint = [this](report::Report&) { QuickRepBeforePrint(); };
    QRBand2.BeforePrint = [this](report::Band&, bool&) { QRBand2BeforePrint(); };
}

void TF_Relatorio_Default5::QuickRepBeforePrint() { CarregaLogotipo(QRImage1, QRImage1Tag); }

void TF_Relatorio_Default5::QRBand2BeforePrint() { CarregaLogotipo(QRImage1, QRImage1Tag); }

}  // namespace framework
