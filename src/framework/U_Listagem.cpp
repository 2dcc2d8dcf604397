/*
 * Turns the columns of an on-screen grid into report columns and builds a listing from them over
 * the grid's own dataset. ColunasListagem walks the model's columns in order, matches them to
 * dataset fields and settles title, width and alignment; CriaRelatorio passes the result to Build.
 * The fifth-generation listing calls the same function with other flags, so a change to it alters
 * both.
 */
#include "framework/U_Listagem.h"

#include "platform/data/DataSet.h"
#include "platform/ui/DBGrid.h"

#include <QHeaderView>

namespace framework {

namespace data = platform::data;
namespace report = platform::report;
namespace ui = platform::ui;

TF_Listagem* F_Listagem = nullptr;

namespace {

bool numero(data::FieldType t) { return t == data::FieldType::Float || t == data::FieldType::Integer; }

Qt::Alignment alinhamento(data::FieldType t, AlinhamentoListagem regra)
{
    const bool direita = regra == AlinhamentoListagem::VisaoGrade
                             ? numero(t) || t == data::FieldType::String || t == data::FieldType::DateTime
                             : numero(t);
    return direita ? Qt::AlignRight : Qt::AlignLeft;
}

}  // namespace

std::vector<report::GridColumn> ColunasListagem(ui::DataGridView& Grade, bool Ocultas, AlinhamentoListagem Alinhamento)
{
    std::vector<report::GridColumn> out;
    ui::DataSetModel& model = Grade.Model();
    data::DataSet* ds = model.DataSet();
    if (!ds)
        return out;

    // visivel is the position among the visible columns, or negative for a hidden one. A column
    // whose field the dataset lacks is dropped without an error.
    auto add = [&](const ui::GridColumn& c, int visivel) {
        const data::Field* f = ds->FindField(c.FieldName);
        if (!f)
            return;
        report::GridColumn r;
        r.FieldName = f->FieldName();
        r.Visible = visivel >= 0;
        // Only a shown column has a header section to ask; a hidden one falls back to its own
        // title, then the field's label, then the field's name.
        if (visivel >= 0) {
            r.Title = model.headerData(visivel, Qt::Horizontal).toString();
            r.Width = Grade.horizontalHeader()->sectionSize(visivel);
        } else {
            r.Title = !c.Title.isEmpty() ? c.Title : f->DisplayLabel.isEmpty() ? f->FieldName() : f->DisplayLabel;
            r.Width = c.Width;
        }
        if (r.Width <= 0)
            r.Width = 64;
        if (Alinhamento == AlinhamentoListagem::Grade) {
            r.TitleAlignment = c.TitleAlignment & Qt::AlignHorizontal_Mask;
            // Masking leaves only the horizontal flags; zero means the column sets none, so the
            // field's type decides: an Integer goes right, a String left.
            const Qt::Alignment a = c.Alignment & Qt::AlignHorizontal_Mask;
            r.Alignment = a ? a : alinhamento(f->DataType(), AlinhamentoListagem::Numeros);
        } else {
            r.TitleAlignment = r.Alignment = alinhamento(f->DataType(), Alinhamento);
        }
        out.push_back(r);
    };

    std::vector<ui::GridColumn>& colunas = model.Columns();
    if (colunas.empty()) {
        // No columns defined: the grid shows one per visible field.
        for (int i = 0; i < model.VisibleCount(); ++i)
            add(model.VisibleColumn(i), i);
        return out;
    }
    for (const ui::GridColumn& c : colunas) {
        const int visivel = model.VisibleIndexOf(&c);
        if (visivel >= 0 || Ocultas)
            add(c, visivel);
    }
    return out;
}

TF_Listagem::TF_Listagem() : ColumnHeaderBand1(ColumnHeader()), DetailBand1(Detail())
{
    QRShape1.Visible = false;
    QRShape2.Visible = false;
}

void TF_Listagem::CriaRelatorio(ui::DBGrid& Grid)
{
    data::DataSet* ds = Grid.Model().DataSet();
    if (!ds)
        return;
    Build(ds, ColunasListagem(Grid, false, AlinhamentoListagem::Grade));
}

}  // namespace framework
