/*
 * Sets up the page frame that reports inherit: logo, title, footer texts and separating lines. The
 * base constructor names the parts ListingReport already holds, the derived one adds its lines,
 * and the logo is fetched only when printing begins.
 */
#include "framework/U_Relatorio_Default.h"

#include "framework/U_NORVA.h"

namespace framework {

namespace report = platform::report;

QString TF_Relatorio_Default::TextoSistema = QStringLiteral("NORVA - Sistema Integrado de Gestão");

void CarregaLogotipo(report::Picture& Imagem, int& Tag)
{
    if (!Imagem.Visible || Tag != 0)
        return;
    // Marked before the attempt, so a failed load is not repeated by a later event.
    Tag = 1;
    try {
        Imagem.Image = U_NORVA::RetornaLogotipoEmpresa();
    } catch (...) {
        // A report prints without its logo rather than not at all.
    }
}

report::Line& LinhaCabecalho(report::Band& Cabecalho, double Largura)
{
    // Half a unit above the lower edge: in a band of height 30 the line lies at 29.5.
    report::Line& l = Cabecalho.AddLine({0, Cabecalho.Height - 0.5}, {Largura, Cabecalho.Height - 0.5});
    return l;
}

report::Line& LinhaRodape(report::Band& Rodape, double Largura)
{
    report::Line& l = Rodape.AddLine({0, 0.2}, {Largura, 0.2});
    return l;
}

TF_Relatorio_Moldura::TF_Relatorio_Moldura()
    : QRBand2(PageHeader()),
      QRImage1(Logo()),
      QRLabel1(TitleLabel()),
      QRBand4(PageFooter()),
      QRLabel4(SystemCaption()),
      QRLabel5(EmissionLabel()),
      QRSysData1(EmissionDate()),
      QRLabel6(PageLabel()),
      QRSysData2(PageNumberVariable())
{
    PageHeaderOnFirstPage = true;
    PageFooterOnLastPage = true;
    QRImage1.Mode = report::Picture::Fit::Stretch;
    QRLabel4.Text = TF_Relatorio_Default::TextoSistema;
}

TF_Relatorio_Default::TF_Relatorio_Default()
    : QRShape1(LinhaCabecalho(PageHeader(), BandWidth())), QRShape2(LinhaRodape(PageFooter(), BandWidth()))
{
    PrintIfEmpty = false;
    // The handler captures this, so it is valid only while this object lives.
    BeforePrint = [this](report::Report&) { F_Relatorio_DefaultBeforePrint(); };
}

void TF_Relatorio_Default::F_Relatorio_DefaultBeforePrint() { CarregaLogotipo(QRImage1, QRImage1Tag); }

}  // namespace framework
