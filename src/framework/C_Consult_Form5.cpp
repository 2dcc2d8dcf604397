/*
 * Lays out the toolbar of a consultation window and answers its search and title clicks, while the
 * detail, print and chart buttons get no click handler from this constructor.
 */
#include "framework/C_Consult_Form5.h"

#include "framework/C_DetailGrid5.h"

namespace framework {

namespace ui = platform::ui;

TF_Consult_Form5::TF_Consult_Form5(QObject* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    SetCaption(QStringLiteral("F_Consult_Form5"));
    ToolButton1 = ToolBar1->AddDivider(QStringLiteral("ToolButton1"));
    B_Localiza = ToolBar1->AddButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"), QStringLiteral("Localiza um registro"),
                                     ui::method(this, &TF_Consult_Form5::B_LocalizaClick));
    b_detalhe = ToolBar1->AddButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                                    QStringLiteral("Exibir detalhes do item selecionado"));
    b_imprime = ToolBar1->AddButton(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"), QStringLiteral("Imprimir os dados da consulta"));
    b_grafico = ToolBar1->AddButton(QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"), QStringLiteral("Exibir o gráfico da consulta"));
    // Created but hidden, so the pointer is valid and showing the chart button takes only
    // setVisible(true).
    b_grafico->setVisible(false);
}

void TF_Consult_Form5::B_LocalizaClick(QObject*) { SetActiveControl(nullptr); }

// The form passes itself along with the column, because the sorting is done by a shared routine
// outside the class.
void TF_Consult_Form5::CliqueTitulo(ui::GridColumn& Column) { OrdenaColunaPorMarcadores(*this, Column); }

}  // namespace framework
