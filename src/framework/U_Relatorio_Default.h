#pragma once
// The report frame of the first generation: a page header with the company logo and the
// title, a page footer with the system's caption, the emission date and time and the page
// number, A4 portrait in millimetres. An empty dataset prints nothing.

#include "platform/report/ListingReport.h"

namespace framework {

// Loads the current company's logo into the picture once per report: only while the
// picture is enabled and its tag is 0 (the tag then becomes 1). No logo leaves the picture
// empty; a failure is ignored.
void CarregaLogotipo(platform::report::Picture& Imagem, int& Tag);

// What the frames of both generations share: the bands, the logo, the title and the
// footer's texts; each generation adds its lines under its own names.
class TF_Relatorio_Moldura : public platform::report::ListingReport {
protected:
    TF_Relatorio_Moldura();

public:
    platform::report::Band& QRBand2;              // page header
    platform::report::Picture& QRImage1;          // logo
    int QRImage1Tag = 0;
    platform::report::Label& QRLabel1;            // title
    platform::report::Band& QRBand4;              // page footer
    platform::report::Label& QRLabel4;            // system caption
    platform::report::Label& QRLabel5;            // "Emissão:"
    platform::report::SystemVariable& QRSysData1; // date and time of printing
    platform::report::Label& QRLabel6;            // "Página:"
    platform::report::SystemVariable& QRSysData2; // page number
};

class TF_Relatorio_Default : public TF_Relatorio_Moldura {
public:
    TF_Relatorio_Default();

    // The fixed caption at the left of the footer, naming the system.
    static QString TextoSistema;

    platform::report::Line& QRShape1;             // line under the header
    platform::report::Line& QRShape2;             // line above the footer

    void F_Relatorio_DefaultBeforePrint();
};

// The lines of the frames: under the page header and above the page footer.
platform::report::Line& LinhaCabecalho(platform::report::Band& Cabecalho, double Largura);
platform::report::Line& LinhaRodape(platform::report::Band& Rodape, double Largura);

}  // namespace framework
