#include "framework/U_Relatorio_Default5.h"

namespace framework {

namespace report = platform::report;

TF_Relatorio_Default5::TF_Relatorio_Default5()
    : QRBand2(PageHeader()),
      QRImage1(Logo()),
      QRLabel1(TitleLabel()),
      QRShape2(LinhaCabecalho(PageHeader(), BandWidth())),
      QRBand4(PageFooter()),
      QRLabel4(SystemCaption()),
      QRLabel5(EmissionLabel()),
      QRSysData1(EmissionDate()),
      QRLabel6(PageLabel()),
      QRSysData2(PageNumberVariable()),
      ShapeRodape(LinhaRodape(PageFooter(), BandWidth()))
{
    Title = QStringLiteral("Visualização");
    PrintIfEmpty = true;
    PageHeaderOnFirstPage = true;
    PageFooterOnLastPage = true;
    QRImage1.Mode = report::Picture::Fit::Stretch;
    QRLabel4.Text = TF_Relatorio_Default::TextoSistema;
    BeforePrint = [this](report::Report&) { QuickRepBeforePrint(); };
    QRBand2.BeforePrint = [this](report::Band&, bool&) { QRBand2BeforePrint(); };
}

void TF_Relatorio_Default5::QuickRepBeforePrint() { CarregaLogotipo(QRImage1, QRImage1Tag); }

void TF_Relatorio_Default5::QRBand2BeforePrint() { CarregaLogotipo(QRImage1, QRImage1Tag); }

}  // namespace framework
