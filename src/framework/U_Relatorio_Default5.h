#pragma once
// The report frame of the fifth generation: the frame of the first with the report title
// "Visualização", and a page that prints also when the dataset is empty.

#include "framework/U_Relatorio_Default.h"

namespace framework {

class TF_Relatorio_Default5 : public platform::report::ListingReport {
public:
    TF_Relatorio_Default5();

    platform::report::Band& QRBand2;
    platform::report::Picture& QRImage1;
    int QRImage1Tag = 0;
    platform::report::Label& QRLabel1;
    platform::report::Line& QRShape2;             // line under the header
    platform::report::Band& QRBand4;
    platform::report::Label& QRLabel4;
    platform::report::Label& QRLabel5;
    platform::report::SystemVariable& QRSysData1;
    platform::report::Label& QRLabel6;
    platform::report::SystemVariable& QRSysData2;
    platform::report::Line& ShapeRodape;          // line above the footer

    void QuickRepBeforePrint();
    void QRBand2BeforePrint();
};

}  // namespace framework
