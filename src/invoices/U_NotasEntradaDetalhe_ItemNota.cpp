// The descriptive items of a loose-cattle invoice (free-text lines tied to the lines of its
// NF-e): one changed at a time through its dialog, whose save regenerates the invoice's taxes
// inside the same transaction and shows the new tax lines at once.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "invoices/U_NotasEntradaDetalheItemNota.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

// Ties the item query to its write statements, its handlers and its grid. Field names carry the
// whole arrangement: the statements take their parameters from the names the select returns, and
// the grid and the format handler look fields up the same way, so renaming an alias here means
// following it through the rest.
void TF_NotasEntradaDetalhe::LigaItemNota()
{
    // The inner join to ITEM_NOTA leaves out an item without an NF-e line, while the left joins
    // keep a row whose code is null or unmatched. QUANTIDADE_TOTAL is the sum for the whole
    // invoice, repeated on each row. "Valor Total" depends on the unit: at a price of 10, weight
    // 250 and quantity 2, a KG item gives 2500 and one in another unit gives 20.
    Q_ItemNotaServico.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ I.ID_ITEM_DESCRICAO_NOTA, I.SEQUENCIAL_NOTA_ENTRADA,
       I.CODIGO_UNIDADE_MEDIDA, I.PESO, SUBSTR(I.DESCRICAO, 1, 250) DESCRICAO, I.VALOR_UNITARIO, I.QUANTIDADE,
       (SELECT SUM(T.QUANTIDADE) FROM NORVA_PEC.ITEM_DESCRICAO_NOTA T
         WHERE T.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA) QUANTIDADE_TOTAL,
       I.CODIGO_NATUREZA_OPERACAO, I.ALIQUOTA_ICMS, I.VALOR_TOTAL_ITEM, I.REDUCAO_ICMS, I.VALOR_ICMS_NFE,
       I.ALIQUOTA_IPI aliquota_ipi, I.VALOR_IPI_NFE valor_ipi, I.CODIGO_SITUACAO_TRIBUTARIA, I.SITUACAO_TRIBUTARIA_IPI,
       I.ID_CLASSIFICACAO_FISCAL, I.CODIGO_BASE_CREDITO_PISCOFINS, I.CODIGO_TIPO_CREDITO_PISCOFINS,
       I.SITUACAO_TRIBUTARIA_PIS, I.SITUACAO_TRIBUTARIA_COFINS, I.BASE_CALCULO_PIS, I.ALIQUOTA_PERCENTUAL_PIS,
       I.VALOR_PIS_NFE, I.BASE_CALCULO_COFINS, I.ALIQUOTA_PERCENTUAL_COFINS, I.VALOR_COFINS_NFE,
       I.CRED_PRESUMIDO_PISCOFINS, I.ICMS_DIFERIDO,
       CASE WHEN I.CODIGO_UNIDADE_MEDIDA = 'KG' THEN I.VALOR_UNITARIO * I.PESO
            ELSE I.VALOR_UNITARIO * I.QUANTIDADE END "Valor Total",
       NVL(I.NCM, ITEM.NCM) NCM,
       U.DESCRICAO DESCRICAO_UNIDADE_MEDIDA,
       N.NOME NOME_NATUREZA_OPERACAO,
       ST.DESCRICAO DESCRICAO_SITUACAO_TRIBUTARIA,
       STI.DESCRICAO DESCRICAO_SITUACAO_IPI,
       CF.CODIGO_NCM CODIGO_CLASSIFICACAO_FISCAL,
       SUBSTR(CF.DESCRICAO, 1, 250) DESCRICAO_CLASSIFICACAO_FISCAL,
       BC.DESCRICAO DESC_BASE_CREDITO_PC,
       TC.DESCRICAO DESC_TIPO_CREDITO_PC,
       SPC.DESCRICAO ST_PIS_COFINS
  FROM NORVA_PEC.ITEM_DESCRICAO_NOTA I
  JOIN NORVA_NFE.ITEM_NOTA ITEM ON ITEM.ID_ITEM_NOTA = I.ID_ITEM_NOTA
  LEFT JOIN NORVA_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = I.CODIGO_UNIDADE_MEDIDA
  LEFT JOIN NORVA_MAT.NATUREZA_OPERACAO N ON N.CODIGO_NATUREZA_OPERACAO = I.CODIGO_NATUREZA_OPERACAO
  LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA
  LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA_IPI STI ON STI.CODIGO_SITUACAO_IPI = I.SITUACAO_TRIBUTARIA_IPI
  LEFT JOIN NORVA_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = I.ID_CLASSIFICACAO_FISCAL
  LEFT JOIN NORVA_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = I.CODIGO_BASE_CREDITO_PISCOFINS
  LEFT JOIN NORVA_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = I.CODIGO_TIPO_CREDITO_PISCOFINS
  LEFT JOIN NORVA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SPC ON SPC.CODIGO_SITUACAO_PIS_COFINS = I.SITUACAO_TRIBUTARIA_PIS
 WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY I.ID_ITEM_DESCRICAO_NOTA)"));
    // A Post stays in memory until ApplyUpdates sends it through Upd_ItemNota. The update object
    // is needed because the select joins several tables, while its statements write to
    // ITEM_DESCRICAO_NOTA alone.
    Q_ItemNotaServico.CachedUpdates = true;
    Q_ItemNotaServico.UpdateObject = &Upd_ItemNota;
    // One list serves both the update and the insert. It is cut at a comma plus one space, so a
    // name added with other spacing would stay glued to its neighbour.
    const QString colunas = QStringLiteral(
        "SEQUENCIAL_NOTA_ENTRADA, DESCRICAO, VALOR_UNITARIO, QUANTIDADE, ALIQUOTA_ICMS, CODIGO_UNIDADE_MEDIDA, PESO, "
        "VALOR_TOTAL_ITEM, REDUCAO_ICMS, ALIQUOTA_IPI, VALOR_IPI_NFE, CODIGO_SITUACAO_TRIBUTARIA, VALOR_ICMS_NFE, "
        "SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, BASE_CALCULO_PIS, ALIQUOTA_PERCENTUAL_PIS, VALOR_PIS_NFE, "
        "SITUACAO_TRIBUTARIA_COFINS, BASE_CALCULO_COFINS, ALIQUOTA_PERCENTUAL_COFINS, VALOR_COFINS_NFE, "
        "ID_CLASSIFICACAO_FISCAL, CODIGO_TIPO_CREDITO_PISCOFINS, CODIGO_BASE_CREDITO_PISCOFINS, CRED_PRESUMIDO_PISCOFINS");
    // The query calls the stored IPI columns aliquota_ipi and valor_ipi.
    auto valor = [](const QString& c) {
        // Without this mapping VALOR_IPI_NFE would ask for a parameter that matches no field of
        // the select. The column keeps its stored name on the left: VALOR_IPI_NFE = :valor_ipi.
        if (c == QLatin1String("ALIQUOTA_IPI")) return QStringLiteral(":aliquota_ipi");
        if (c == QLatin1String("VALOR_IPI_NFE")) return QStringLiteral(":valor_ipi");
        return QLatin1Char(':') + c;
    };
    QStringList sets, valores;
    for (const QString& c : colunas.split(QStringLiteral(", "))) {
        // Both lists grow in the same pass, so the value at a given position in the insert belongs
        // to the column at that position in colunas.
        sets << c + QStringLiteral(" = ") + valor(c);
        valores << valor(c);
    }
    // The key is itself part of the SET list, so the row is looked up by its OLD_ value, the one
    // it had before the edit.
    Upd_ItemNota.ModifySQL.SetText(QStringLiteral("UPDATE /*PRG# 6774*/ NORVA_PEC.ITEM_DESCRICAO_NOTA SET "
                                                  "ID_ITEM_DESCRICAO_NOTA = :ID_ITEM_DESCRICAO_NOTA, ")
                                   + sets.join(QStringLiteral(", "))
                                   + QStringLiteral(", NCM = :NCM, ICMS_DIFERIDO = :ICMS_DIFERIDO "
                                                    "WHERE ID_ITEM_DESCRICAO_NOTA = :OLD_ID_ITEM_DESCRICAO_NOTA"));
    Upd_ItemNota.InsertSQL.SetText(QStringLiteral("INSERT /*PRG# 6774*/ INTO NORVA_PEC.ITEM_DESCRICAO_NOTA "
                                                  "(ID_ITEM_DESCRICAO_NOTA, ")
                                   + colunas + QStringLiteral(", ICMS_DIFERIDO) VALUES (:ID_ITEM_DESCRICAO_NOTA, ")
                                   + valores.join(QStringLiteral(", ")) + QStringLiteral(", :ICMS_DIFERIDO)"));
    Upd_ItemNota.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG# 6774*/ FROM NORVA_PEC.ITEM_DESCRICAO_NOTA WHERE ID_ITEM_DESCRICAO_NOTA = :OLD_ID_ITEM_DESCRICAO_NOTA"));
    Q_ItemNotaServico.AfterOpen = [this](data::DataSet& ds) { Q_ItemNotaServicoAfterOpen(ds); };
    // This handler can throw, which stops the post before the record is accepted.
    Q_ItemNotaServico.BeforePost = [this](data::DataSet& ds) { Q_ItemNotaServicoBeforePost(ds); };

    struct Coluna {
        const char* campo;
        const char* titulo;
        int largura;
    };
    // "Valor Total" has to be spelled exactly like the quoted alias in the select, space and mixed
    // case included, because that is the field's name.
    for (const Coluna& c : {Coluna{"DESCRICAO", "Produto", 224}, {"CODIGO_UNIDADE_MEDIDA", "Unid", 40}, {"PESO", "Peso", 70},
                            {"QUANTIDADE", "Quantidade", 70}, {"VALOR_UNITARIO", "Valor Unitário", 86},
                            {"Valor Total", "Valor Total", 86}, {"ALIQUOTA_ICMS", "Alíquota ICMS", 90},
                            {"REDUCAO_ICMS", "Redução ICMS", 90}})
        DBGrid1->AddColumn(QString::fromUtf8(c.campo), QString::fromUtf8(c.titulo), c.largura);
    // The lookup gives null when the grid has no such column, hence the test before the colour is
    // set.
    if (ui::GridColumn* total = DBGrid1->ColumnByField(QStringLiteral("Valor Total"))) total->Background = ui::Color{0xD9FCFD};
    DBGrid1->ColumnsChanged();
    SpeedButton2->SetCaption(QStringLiteral("Modifica"));
    SpeedButton2->setToolTip(QStringLiteral("Modifica registro "));
    SpeedButton2->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::SpeedButton2Click);
}

// Opens the shared dialog on the current row. The dialog is tied to this form and given its commit
// callback first, and only then told to edit, so a save made there already finds both in place.
void TF_NotasEntradaDetalhe::SpeedButton2Click(QObject*)
{
    if (!SpeedButton2->isEnabled()) return;
    // With no open query or no row there is nothing to edit, so the click ends before the dialog
    // is touched.
    if (!Q_ItemNotaServico.Active() || Q_ItemNotaServico.IsEmpty()) throw data::Abort();
    TF_NotasEntradaDetalheItemNota* dlg = F_NotasEntradaDetalheItemNota;
    // The dialog is a global created elsewhere; a missing one is reported by name instead of being
    // dereferenced as null.
    if (!dlg) throw data::DataError(QStringLiteral("F_NotasEntradaDetalheItemNota: not created"));
    dlg->Vincula(*this);
    dlg->DBEdit1->setEnabled(false);
    // The callback holds this form's pointer and stays on the shared dialog after the method
    // returns, so the form must outlive any later save there.
    dlg->OnCommit = [this](int Operacao) { GeraTributacaoGadoAvulsa(Operacao); };
    dlg->AlteraRegistro(Q_ItemNotaServico);
}

// Runs as the dialog's commit callback. It neither starts nor commits a transaction, so the
// generated taxes stand or fall with the caller's, and an error from the package leaves through
// ExecSQL before the grid is reloaded. The operation code is ignored: the same regeneration serves
// whichever one arrives.
void TF_NotasEntradaDetalhe::GeraTributacaoGadoAvulsa(int)
{
    data::Query& nota = Nota();
    data::Query q;
    // An anonymous PL/SQL block with named arguments, so each bind reaches its parameter by name
    // and not by position.
    q.SQL.Add(QStringLiteral("begin"));
    q.SQL.Add(QStringLiteral("  norva_mat.pkg_tributacao_entrada.gera_trib_gado_avulsa(p_sequencial_nota_entrada => "
                             ":p_sequencial_nota_entrada, p_codigo_empresa => :p_codigo_empresa);"));
    q.SQL.Add(QStringLiteral("end;"));
    // The keys travel as doubles, which hold whole numbers exactly up to 2^53.
    q.ParamByName(QStringLiteral("p_sequencial_nota_entrada"))
        .SetAsFloat(nota.FieldByName(QStringLiteral("sequencial_nota_entrada")).AsFloat());
    q.ParamByName(QStringLiteral("p_codigo_empresa")).SetAsFloat(nota.FieldByName(QStringLiteral("codigo_empresa")).AsFloat());
    q.ExecSQL();
    // An open query keeps the rows it already fetched; closing and opening it runs the select
    // again and brings in the new tax lines.
    Q_Grid_Tributacao.Close();
    Q_Grid_Tributacao.Open();
}

void TF_NotasEntradaDetalhe::Q_ItemNotaServicoAfterOpen(data::DataSet& ds)
{
    // FindField gives null for a name the query lacks, and such a name is passed over, so the
    // lists below may name more fields than a given dataset has.
    auto formato = [&ds](const QString& mascara, std::initializer_list<const char*> campos) {
        for (const char* c : campos)
            if (data::Field* f = ds.FindField(QString::fromUtf8(c))) f->DisplayFormat = mascara;
    };
    formato(QStringLiteral("##,###,##0.00"), {"QUANTIDADE", "VALOR_UNITARIO", "ALIQUOTA_ICMS", "REDUCAO_ICMS", "ALIQUOTA_IPI",
                                              "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "ICMS_DIFERIDO"});
    // Weight keeps three decimals where the amounts keep two, so 0.5 shows as 0.500.
    formato(QStringLiteral("##,###,##0.000"), {"PESO"});
    // VALOR_IPI is the query's alias for the stored VALOR_IPI_NFE, so the format goes by the
    // alias.
    formato(QStringLiteral(",0.00"), {"Valor Total", "BASE_CALCULO_PIS", "VALOR_ICMS_NFE", "VALOR_IPI", "VALOR_PIS_NFE",
                                      "VALOR_COFINS_NFE"});
}

// Checks the item before it is accepted and completes the COFINS code. Each refusal leaves by an
// exception, which abandons the post and keeps the user's input in the dialog.
void TF_NotasEntradaDetalhe::Q_ItemNotaServicoBeforePost(data::DataSet& ds)
{
    // An empty code is allowed; a filled one goes to validaNcm, which itself shows the message and
    // throws when the code is unknown.
    const data::Field& ncm = ds.FieldByName(QStringLiteral("NCM"));
    if (!ncm.IsNull() && !ncm.AsString().isEmpty()) validaNcm(ncm.AsString());
    // The PIS code is copied over the COFINS one at each post, so the two are stored equal and a
    // different COFINS code would not survive.
    ds.FieldByName(QStringLiteral("SITUACAO_TRIBUTARIA_COFINS")).setValue(ds.FieldByName(QStringLiteral("SITUACAO_TRIBUTARIA_PIS")).value());
    const double diferido = ds.FieldByName(QStringLiteral("ICMS_DIFERIDO")).AsFloat();
    // Both limits are accepted: 0 and 100 pass, while 100.01 and -0.5 are refused.
    if (diferido > 100 || diferido < 0) {
        // The outer test has already let the valid range through, so a value that is not above 100
        // here must be negative.
        ui::application().MessageBox(
            diferido > 100
                ? QStringLiteral("Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!")
                : QStringLiteral("Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!"),
            QStringLiteral("Atenção"), ui::MB_OK | ui::MB_ICONERROR);
        throw data::Abort();
    }
}

}  // namespace invoices
