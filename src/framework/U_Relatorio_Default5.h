#pragma once
// The report frame of the fifth generation: the frame of the first with the report title
// "Visualização", and a page that prints also when the dataset is empty.

#include "framework/U_Relatorio_Default.h"

namespace framework {

class TF_Relatorio_Default5 : public TF_Relatorio_Moldura {
public:
    TF_Relatorio_Default5();

    platform::report::Line& QRShape2;             // line under the header
    platform::report::Line& ShapeRodape;          // line above the footer

    void QuickRepBeforePrint();
    void QRBand2BeforePrint();
};

}  // namespace framework
