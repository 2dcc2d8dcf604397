/*
 * Lays out and fills a report of one invoice: a header block with number, companies, dates,
 * totals, party, category and access key, followed by the invoice's items as a subreport. The
 * constructor places the labels and columns without data. Just before printing, the values are
 * copied from the invoice's dataset, which the report holds by reference, and the items are
 * queried by that row's sequence number. The dataset must therefore stay open on the wanted row
 * until printing is done, and the destination company must be set before it starts.
 */
#include "invoices/U_Relatorio_Nota_Entrada_Unica.h"

#include "platform/data/DocumentText.h"
#include "platform/data/Field.h"

namespace invoices {

namespace data = platform::data;
namespace report = platform::report;

namespace {

// Returns the label so that a caller can still adjust it, as the section title and the column
// headings do with their alignment.
report::Label& rotulo(report::Band& b, const QRectF& r, const QString& texto, bool negrito = false)
{
    report::Label& l = b.AddLabel(r, texto);
    l.Font.bold = negrito;
    return l;
}

// Creates an empty label under a name; its text is filled in just before printing. The alignment
// given is horizontal, and the top is added here.
report::Label& valor(report::Band& b, const QRectF& r, const QString& nome, Qt::Alignment a = Qt::AlignLeft)
{
    report::Label& l = b.AddLabel(r, QString());
    l.Name = nome;
    l.Alignment = a | Qt::AlignTop;
    return l;
}

// Sets up the detail band and returns it, so that it can initialise QRBand1 before the labels that
// are placed on it. The height has to hold the rule drawn at 61.
report::Band& corpo(report::Report& r)
{
    report::Band& b = r.Detail();
    b.Height = 64;
    return b;
}

}  // namespace

// The joins are inner ones, so an item whose material or warehouse is not registered does not
// appear; the warehouse table serves that purpose alone, as no column is read from it. The unit
// value is renamed to the name the last column expects. Rows come in the order of their item
// sequence.
QString SqlItensNotaEntradaUnica()
{
    return QStringLiteral(R"(SELECT /*PRG #1922*/ I.CODIGO_MATERIAL,
       MATERIAL.NOME_MATERIAL NOME_MATERIAL,
       I.CODIGO_ALMOXARIFADO,
       I.QUANTIDADE_UND,
       I.UNIDADE_ENTRADA,
       I.VALOR_MERCADORIA,
       I.VALOR_UNITARIO CUSTO_MEDIO
  FROM NORVA_MAT.NOTA_ENTRADA N,
       NORVA_MAT.ITEM_ENTRADA I,
       NORVA_MAT.MATERIAL,
       NORVA_MAT.ALMOXARIFADO
 WHERE I.CODIGO_ALMOXARIFADO > 0
   AND I.CODIGO_MATERIAL > 0
   AND I.SEQUENCIAL_NOTA_ENTRADA > 0
   AND I.CODIGO_MATERIAL = MATERIAL.CODIGO_MATERIAL
   AND I.CODIGO_ALMOXARIFADO = ALMOXARIFADO.CODIGO_ALMOXARIFADO
   AND I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA
   AND N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA
 ORDER BY I.SEQUENCIAL_ITEM_ENTRADA)");
}

// Members are initialised in the order the class declares them, so QRBand1 has to be declared
// before the labels that use it. The dataset is kept as a reference, not copied.
TF_Relatorio_Nota_Entrada_Unica::TF_Relatorio_Nota_Entrada_Unica(data::DataSet& Nota)
    : QRBand1(corpo(*this)),
      NotaEntradaID(valor(QRBand1, {36, 2, 50, 5}, QStringLiteral("NotaEntradaID"))),
      EmpresaOrigemID(valor(QRBand1, {36, 8, 60, 5}, QStringLiteral("EmpresaOrigemID"))),
      EmpresaDestinoID(valor(QRBand1, {36, 14, 60, 5}, QStringLiteral("EmpresaDestinoID"))),
      DataEntrada(valor(QRBand1, {135, 2, 40, 5}, QStringLiteral("DataEntrada"))),
      DataEmissao(valor(QRBand1, {135, 8, 40, 5}, QStringLiteral("DataEmissao"))),
      TotalItens(valor(QRBand1, {135, 14, 35, 5}, QStringLiteral("TotalItens"), Qt::AlignRight)),
      TotalGeral(valor(QRBand1, {135, 20, 35, 5}, QStringLiteral("TotalGeral"), Qt::AlignRight)),
      Serie(valor(QRBand1, {75, 2, 25, 5}, QStringLiteral("Serie"))),
      RotuloParte(rotulo(QRBand1, {0, 26, 35, 5}, QStringLiteral("Fornecedor:"), true)),
      Parte(valor(QRBand1, {36, 26, 154, 5}, QStringLiteral("Parte"))),
      Categoria(valor(QRBand1, {36, 32, 154, 5}, QStringLiteral("Categoria"))),
      ChaveAcesso(valor(QRBand1, {36, 38, 154, 5}, QStringLiteral("ChaveAcesso"))),
      Materiais(AddSubReport(&Q_Item_Entrada)),
      nota_(Nota)
{
    SetTitle(QStringLiteral("Nota de Entrada"));
    Title = QStringLiteral("Nota de Entrada");
    // A query of exactly one row drives the report, so the header block prints once; the items
    // come through the subreport's own query.
    Query1.SQL.SetText(QStringLiteral("SELECT 1 FROM DUAL"));
    SetDataSet(&Query1);
    Q_Item_Entrada.SQL.SetText(SqlItensNotaEntradaUnica());
    Q_Item_Entrada.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).DataType = data::FieldType::Integer;

    rotulo(QRBand1, {0, 2, 35, 5}, QStringLiteral("Número:"), true);
    rotulo(QRBand1, {0, 8, 35, 5}, QStringLiteral("Empresa Origem:"), true);
    rotulo(QRBand1, {0, 14, 35, 5}, QStringLiteral("Empresa Destino:"), true);
    rotulo(QRBand1, {62, 2, 12, 5}, QStringLiteral("Série:"), true);
    rotulo(QRBand1, {0, 32, 35, 5}, QStringLiteral("Categoria:"), true);
    rotulo(QRBand1, {0, 38, 35, 5}, QStringLiteral("Chave de Acesso:"), true);
    rotulo(QRBand1, {105, 2, 30, 5}, QStringLiteral("Entrada:"), true);
    rotulo(QRBand1, {105, 8, 30, 5}, QStringLiteral("Emissão:"), true);
    rotulo(QRBand1, {105, 14, 30, 5}, QStringLiteral("Total dos Itens:"), true);
    rotulo(QRBand1, {105, 20, 30, 5}, QStringLiteral("Total da Nota:"), true);
    report::Label& titulo = rotulo(QRBand1, {0, 46, BandWidth(), 6}, QStringLiteral("M A T E R I A I S"), true);
    titulo.Alignment = Qt::AlignHCenter | Qt::AlignTop;
    titulo.Font.pointSize = 11;

    // Columns: code, name, warehouse, stock quantity and unit, goods value (the item form's
    // "Valor Total", so the rows add up to the items' total), the item's average unit cost.
    struct Coluna {
        const char* titulo;
        const char* campo;
        double x, largura;
        Qt::Alignment alinhamento;
        const char* formato;
    };
    // Position and width must not run into the next column: the code takes 0 to 16, the name 18 to
    // 90, the warehouse 91 to 104, and the last column ends at 165 + 25 = 190, the same right edge
    // as the party label's 36 + 154.
    const Coluna colunas[] = {
        {"Item", "CODIGO_MATERIAL", 0, 16, Qt::AlignRight, "0"},
        {"Material", "NOME_MATERIAL", 18, 72, Qt::AlignLeft, ""},
        {"Almox.", "CODIGO_ALMOXARIFADO", 91, 13, Qt::AlignRight, "0"},
        {"Qtde.", "QUANTIDADE_UND", 105, 22, Qt::AlignRight, "###,##0.000"},
        {"Unid.", "UNIDADE_ENTRADA", 129, 11, Qt::AlignLeft, ""},
        {"Total", "VALOR_MERCADORIA", 141, 23, Qt::AlignRight, "###,##0.00"},
        {"C.Médio (R$)", "CUSTO_MEDIO", 165, 25, Qt::AlignRight, "###,##0.0000"},
    };
    Materiais.Name = QStringLiteral("Materiais");
    Materiais.Detail.Height = 5;
    // One entry makes both the heading on the header block and the field on the item row, with the
    // same position, width and alignment, so headings and values stay in line when a column is
    // moved.
    for (const Coluna& c : colunas) {
        // The headings hold accented letters and are decoded as UTF-8; the field names below are
        // plain ASCII.
        report::Label& cab = rotulo(QRBand1, {c.x, 55, c.largura, 5}, QString::fromUtf8(c.titulo), true);
        cab.Alignment = c.alinhamento | Qt::AlignTop;
        report::DataText& t = Materiais.Detail.AddDataText({c.x, 0, c.largura, 5}, QString::fromLatin1(c.campo));
        t.Alignment = c.alinhamento | Qt::AlignTop;
        t.DisplayFormat = QString::fromLatin1(c.formato);
    }
    // Drawn just below the headings, which end at 55 + 5 = 60.
    QRBand1.AddLine({0, 61}, {BandWidth(), 61});

    // The handlers capture this object's address, so the report must stay where it was built.
    BeforePrint = [this](report::Report&) { F_Relatorio_Nota_Entrada_UnicaBeforePrint(); };
    QRBand2.BeforePrint = [this](report::Band& b, bool& p) { QRBand2BeforePrint(b, p); };
}

// Just stores the text; it reaches the page when the next print begins.
void TF_Relatorio_Nota_Entrada_Unica::SetEmpresaDestino(const QString& Valor)
{
    if (Valor != FEmpresaDestinoID)
        FEmpresaDestinoID = Valor;
}

void TF_Relatorio_Nota_Entrada_Unica::F_Relatorio_Nota_Entrada_UnicaBeforePrint()
{
    auto campo = [this](const char* nome) -> data::Field& { return nota_.FieldByName(QString::fromLatin1(nome)); };
    // Closed first, so that a repeated print reads the items again for the row the dataset stands
    // on at that moment.
    Q_Item_Entrada.Close();
    Q_Item_Entrada.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsInteger(campo("SEQUENCIAL_NOTA_ENTRADA").AsInteger());
    Q_Item_Entrada.Open();
    // Its single row does not change, so it can stay open between prints.
    if (!Query1.Active())
        Query1.Open();

    auto dia = [&](const char* nome) {
        data::Field& f = campo(nome);
        // A missing date prints as blank; 5 March 2024 prints as 05/03/2024.
        return f.IsNull() ? QString() : f.AsDate().toString(QStringLiteral("dd/MM/yyyy"));
    };
    auto total = [&](const char* nome) {
        data::Field& f = campo(nome);
        return data::formatFloat(QStringLiteral("###,##0.00"), f.AsFloat());
    };
    NotaEntradaID.Text = campo("NOTA_ENTRADA").AsString();
    EmpresaOrigemID.Text = campo("CODIGO_EMPRESA").AsString();
    DataEntrada.Text = dia("DATA_ENTRADA");
    DataEmissao.Text = dia("DATA_EMISSAO");
    TotalItens.Text = total("TOTAL_PRODUTOS");
    TotalGeral.Text = total("VALOR_TOTAL");
    EmpresaDestinoID.Text = FEmpresaDestinoID;
    Serie.Text = campo("SERIE").AsString();
    // A customer's return names the customer; any other invoice its supplier.
    const bool devolucao = campo("DESC_ORIGEM").AsString() == QLatin1String("DEVOLUCAO");
    RotuloParte.Text = devolucao ? QStringLiteral("Cliente:") : QStringLiteral("Fornecedor:");
    const QString documento = campo(devolucao ? "CGC_CLIENTE" : "CGC_FORNECEDOR").AsString();
    const QString nome = campo(devolucao ? "RAZAO_SOCIAL_CLIENTE" : "RAZAO_SOCIAL_FORNECEDOR").AsString();
    // Without a document the name stands alone, which avoids a leading " - ".
    Parte.Text = documento.isEmpty() ? nome : data::cnpjCpfText(documento) + QStringLiteral(" - ") + nome;
    const QString nomeCategoria = campo("NOME_CATEGORIA").AsString();
    // Category 12 named COMPRAS prints as "12 - COMPRAS", and as "12" when it has no name.
    Categoria.Text = campo("SEQUENCIAL_CATEGORIA_ENTRADA").AsString()
                     + (nomeCategoria.isEmpty() ? QString() : QStringLiteral(" - ") + nomeCategoria);
    ChaveAcesso.Text = data::accessKeyText(campo("CHAVE_ACESSO_NFE").AsString());
}

// Hides the image each time this band is about to print; the band itself still prints, as its
// print flag is left untouched.
void TF_Relatorio_Nota_Entrada_Unica::QRBand2BeforePrint(report::Band&, bool&) { QRImage1.Visible = false; }

}  // namespace invoices
