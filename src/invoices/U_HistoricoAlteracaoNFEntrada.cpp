/*
 * Shows the change history of one invoice in a read-only grid. The constructor builds the query
 * and the columns but opens nothing; FormShow opens the query, and its BeforeOpen handler binds
 * FSequencialNota at that moment. The caller therefore has to call SetSequencialNota before
 * showing the form, or the query looks for invoice number 0. A click on a title hands the grid to
 * the framework's sorting routine.
 */
#include "invoices/U_HistoricoAlteracaoNFEntrada.h"

#include "framework/C_EntryGrid2.h"

#include "platform/ui/AlignLayout.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

TF_HistoricoAlteracaoNFEntrada::TF_HistoricoAlteracaoNFEntrada(QObject* owner)
    : TF_Single_Form(owner, QStringLiteral("F_HistoricoAlteracaoNFEntrada"))
{
    SetCaption(QStringLiteral("Histórico de alterações Efetuadas..."));
    SetClientSize(900, 420);

    // Wrapped once, so that sorting by a title can wrap it again.
    Q_Historico.SQL.SetText(QStringLiteral(R"(SELECT V.*
  FROM (SELECT DATA,
               USUARIO,
               NOME_TABELA,
               NOME_CAMPO,
               SUBSTR(VALOR_ANTERIOR, 1, 255) VALOR_ANTERIOR,
               SUBSTR(VALOR_NOVO, 1, 255) VALOR_NOVO
          FROM NORVA_MAT.HISTORICO_ALTERACAO_NF_ENTRADA
         WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
         ORDER BY DATA, NOME_TABELA, NOME_CAMPO) V)"));
    Q_Historico.BeforeOpen = [this](data::DataSet& ds) { Q_HistoricoBeforeOpen(ds); };

    DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"));
    ui::setAlign(DBGrid1, ui::Align::Client);
    DBGrid1->SetDataSource(&dsHistorico);
    DBGrid1->SetReadOnly(true);
    DBGrid1->AddColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 120);
    DBGrid1->AddColumn(QStringLiteral("USUARIO"), QStringLiteral("Usuário"), 100);
    DBGrid1->AddColumn(QStringLiteral("NOME_TABELA"), QStringLiteral("Tabela"), 140);
    DBGrid1->AddColumn(QStringLiteral("NOME_CAMPO"), QStringLiteral("Campo"), 160);
    // The query cuts both values to their first 255 characters, so a text of 300 appears here
    // without its last 45.
    DBGrid1->AddColumn(QStringLiteral("VALOR_ANTERIOR"), QStringLiteral("Valor Anterior"), 170);
    DBGrid1->AddColumn(QStringLiteral("VALOR_NOVO"), QStringLiteral("Valor Novo"), 170);
    DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { DBGrid1TitleClick(c); };
}

void TF_HistoricoAlteracaoNFEntrada::FormShow(QObject* Sender)
{
    TF_Single_Form::FormShow(Sender);
    // Closing first makes a second showing of the same form run the query again, with the invoice
    // number set since.
    Q_Historico.Close();
    Q_Historico.Open();
}

void TF_HistoricoAlteracaoNFEntrada::Q_HistoricoBeforeOpen(data::DataSet&)
{
    Q_Historico.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsFloat(FSequencialNota);
}

void TF_HistoricoAlteracaoNFEntrada::DBGrid1TitleClick(ui::GridColumn& Column)
{
    framework::OrdenaGridPorColuna(*DBGrid1, Column);
}

}  // namespace invoices
