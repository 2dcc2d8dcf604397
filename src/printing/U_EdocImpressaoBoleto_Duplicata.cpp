// The trade-bill report: a "DUPLICATA DE VENDA MERCANTIL" page per title of the key-8 notes,
// two identical copies on each page.

#include "printing/U_EdocImpressaoBoleto.h"

#include "platform/report/Report.h"

namespace printing {

namespace report = platform::report;

namespace {

// One select of the union: the titles linked to the note itself, or those linked only to
// its order (these show the note's total as their value).
QString selectDuplicata(bool pelaNota)
{
    // The chosen column fills %1 twice, in VALOR_DUPLICATA and inside NORVA.EXTENSO, so the figure
    // and the amount in words on the page cannot differ.
    const QString valor = pelaNota ? QStringLiteral("t.VALOR") : QStringLiteral("n.VALOR_TOTAL");
    // The IS NULL test keeps the two selects apart: a relation row that names a note can match
    // only the first, so the UNION ALL cannot bring the same row in twice.
    const QString ligacao = pelaNota ? QStringLiteral("r.SEQUENCIAL_NOTA_SAIDA = n.SEQUENCIAL_NOTA_SAIDA")
                                     : QStringLiteral("r.SEQUENCIAL_PEDIDO = n.SEQUENCIAL_PEDIDO AND r.SEQUENCIAL_NOTA_SAIDA IS NULL");
    // The aliases are the field names that montaVia binds to, so renaming one means changing both.
    // Both selects come from this one text because a union matches columns by position. Cities are
    // outer joined, so a company or client without a city row still prints, its state then taken
    // from its own UF. The closing line break lets criarDuplicata append UNION ALL directly.
    return QStringLiteral(
               "SELECT e.RAZAO_SOCIAL EMPRESA, e.LOGRADOURO||' '||e.NUMERO_ENDERECO ENDERECO_EMPRESA, e.BAIRRO bairro_empresa,\n"
               "       ce.DESCRICAO||'-'||NVL(ce.UF, e.UF)||'             Fone '||e.FONE CIDADE_FONE_EMPRESA,\n"
               "       'Insc. CNPJ: '||e.CGC||'             Insc. Est.: '||e.INSCRICAO_ESTADUAL CNPJ_INSC_EMPRESA,\n"
               "       n.NOTA_SAIDA NUMERO_FATURA, n.VALOR_TOTAL VALOR_FATURA, t.NUMERO_TITULO NUMERO_DUPLICATA,\n"
               "       %1 VALOR_DUPLICATA, t.DATA_EMISSAO, t.DATA_VENCIMENTO, t.DESCONTO, t.DATA_DESCONTO,\n"
               "       c.RAZAO_SOCIAL SACADO, c.ENDERECO||' '||c.NUMERO ENDERECO, cc.DESCRICAO CIDADE, NVL(cc.UF, c.UF) UF, c.CEP,\n"
               "       c.INSCRICAO_ESTADUAL, NORVA.FORMATA_CNPJ(c.CGC) CNPJ, '**'||NORVA.EXTENSO(%1)||'**' VALOR_EXTENSO,\n"
               "       e.LOGOTIPO,\n"
               "       'Reconheço (cemos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que pagarei à '||\n"
               "       e.RAZAO_SOCIAL||'., ou à sua ordem na praça e vencimento acima indicados.' MENSAGEM,\n"
               "       n.SEQUENCIAL_NOTA_SAIDA, t.SEQUENCIAL_TITULO_RECEBER\n"
               "  FROM NORVA_MAT.NOTA_SAIDA n\n"
               "  JOIN NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER r ON %2\n"
               "  JOIN NORVA_FIN.TITULO_RECEBER t ON t.SEQUENCIAL_TITULO_RECEBER = r.SEQUENCIAL_TITULO_RECEBER\n"
               "  JOIN NORVA_FIN.CLIENTE c ON c.CODIGO_CLIENTE = t.CODIGO_CLIENTE\n"
               "  JOIN NORVA_FIS.EMPRESA e ON e.CODIGO_EMPRESA = t.CODIGO_EMPRESA\n"
               "  LEFT JOIN NORVA_FIN.CIDADE ce ON ce.ID_CIDADE = e.ID_CIDADE\n"
               "  LEFT JOIN NORVA_FIN.CIDADE cc ON cc.ID_CIDADE = c.ID_CIDADE\n"
               " WHERE t.CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM NORVA.EMPRESAS_PERMITIDAS)\n"
               "   AND n.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 8)\n")
        .arg(valor, ligacao);
}

// The texts of one copy, in a detail band of one page; y0 its top.
class Via {
public:
    // Keeps a reference to the band, so a Via must not outlive it; montaVia uses one only as a
    // local.
    Via(report::Band& b, double y0) : b_(b), y0_(y0) {}

    // Adds y0_ to the given y, so both copies share one set of coordinates: y 28 lands at 28 in
    // the first copy and at 168.23 in the second.
    report::Label& rotulo(double x, double y, double w, double h, const QString& t, double pt = 8, bool negrito = false,
                          Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter)
    {
        report::Label& l = b_.AddLabel(QRectF(x, y0_ + y, w, h), t);
        l.Font.pointSize = pt;
        l.Font.bold = negrito;
        l.Alignment = a;
        return l;
    }
    // The name must be a column alias of selectDuplicata. Values are bold by default and captions
    // are not, which sets the data apart from the form's own text.
    report::DataText& campo(double x, double y, double w, double h, const char* nome, double pt = 9, bool negrito = true,
                            Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter, const QString& formato = {})
    {
        report::DataText& d = b_.AddDataText(QRectF(x, y0_ + y, w, h), QLatin1String(nome));
        d.Font.pointSize = pt;
        d.Font.bold = negrito;
        d.Alignment = a;
        d.DisplayFormat = formato;
        return d;
    }
    void caixa(double x, double y, double w, double h)
    {
        report::Shape& s = b_.AddShape(QRectF(x, y0_ + y, w, h));
        s.PenWidth = 0.3;
    }
    void linha(double x1, double y, double x2) { b_.AddLine({x1, y0_ + y}, {x2, y0_ + y}, 0.3); }
    // With Stretch off the memo keeps its given height, which the fixed positions of everything
    // below it rely on.
    report::Memo& memo(double x, double y, double w, double h, const char* nome, Qt::Alignment a)
    {
        report::Memo& m = b_.AddMemo(QRectF(x, y0_ + y, w, h), QLatin1String(nome));
        m.Font.pointSize = 9;
        m.Alignment = a;
        m.Stretch = false;
        return m;
    }

private:
    report::Band& b_;
    double y0_;
};

// Lays out one copy at fixed positions between 0 and 138.5 below y0, with widths derived from
// largura. Objects added straight to the band, not through Via, need y0 added by hand.
void montaVia(report::Band& band, double y0, const QString& marca, double largura)
{
    static const QString valores = QStringLiteral("#,0.00;-#,0.00");
    static const QString data = QStringLiteral("dd/mm/yyyy");
    const auto centro = Qt::AlignHCenter | Qt::AlignVCenter;
    const auto direita = Qt::AlignRight | Qt::AlignVCenter;
    Via v(band, y0);
    report::Picture& logo = band.AddPicture(QRectF(0, y0, 35, 20));
    logo.FieldName = QStringLiteral("LOGOTIPO");
    v.rotulo(largura - 25, 0, 25, 5, marca, 8, true, direita);
    // Leaves 38 free on both sides, so the heading is centred on the page and clears the 35-wide
    // logo. With a largura of 197.3 it runs from 38 to 159.3, and the copy mark starts at 172.3.
    const double xc = 38, wc = largura - 76;
    v.campo(xc, 0, wc, 6, "EMPRESA", 12, true, centro).Font.italic = true;
    v.campo(xc, 6, wc, 4.5, "ENDERECO_EMPRESA", 8, false, centro).Font.italic = true;
    v.campo(xc, 10.5, wc, 4.5, "CIDADE_FONE_EMPRESA", 8, false, centro).Font.italic = true;
    v.campo(xc, 15, wc, 4.5, "CNPJ_INSC_EMPRESA", 8, false, centro).Font.italic = true;
    v.rotulo(largura - 80, 21, 48, 6, QStringLiteral("DATA DE EMISSÃO:"), 9, true, direita);
    v.campo(largura - 31, 21, 31, 6, "DATA_EMISSAO", 12, true, direita, data);

    // Invoice, duplicata, due date and the bank's box.
    const double y = 28, w1 = 45, w2 = 45, w3 = 32, w4 = largura - w1 - w2 - w3;
    v.caixa(0, y, largura, 22);
    v.linha(0, y + 7, largura);
    v.rotulo(0, y, w1, 7, QStringLiteral("F A T U R A"), 9, true, centro);
    v.rotulo(w1, y, w2, 7, QStringLiteral("D U P L I C A T A"), 9, true, centro);
    v.rotulo(w1 + w2, y, w3, 7, QStringLiteral("VENCIMENTO"), 9, true, centro);
    v.rotulo(w1 + w2 + w3, y, w4, 7, QStringLiteral("Para uso da Instituição Financeira"), 7, true, centro);
    // The separators run the full 22 of the box, at 45, 90 and 122, crossing the line that closes
    // the 7-high title row.
    for (double x : {w1, w1 + w2, w1 + w2 + w3}) band.AddLine({x, y0 + y}, {x, y0 + y + 22}, 0.3);
    v.rotulo(1, y + 8, 20, 5, QStringLiteral("Valor R$"), 7);
    // The value field spans the whole column and is right-aligned over the caption's row, so a
    // longer amount grows leftwards towards "Valor R$".
    v.campo(1, y + 8, w1 - 2, 5, "VALOR_FATURA", 9, true, direita, valores);
    v.rotulo(1, y + 14, 20, 5, QStringLiteral("Número"), 7);
    v.campo(1, y + 14, w1 - 2, 5, "NUMERO_FATURA", 9, true, direita);
    v.rotulo(w1 + 1, y + 8, 20, 5, QStringLiteral("Valor R$"), 7);
    v.campo(w1 + 1, y + 8, w2 - 2, 5, "VALOR_DUPLICATA", 9, true, direita, valores);
    v.rotulo(w1 + 1, y + 14, 20, 5, QStringLiteral("N° Ordem"), 7);
    v.campo(w1 + 1, y + 14, w2 - 2, 5, "NUMERO_DUPLICATA", 9, true, direita);
    v.campo(w1 + w2, y + 10, w3, 6, "DATA_VENCIMENTO", 10, true, centro, data);

    v.rotulo(0, 51, 24, 5, QStringLiteral("Desconto de "), 8);
    v.campo(24, 51, 30, 5, "DESCONTO", 8, true, direita, valores);
    v.rotulo(56, 51, 8, 5, QStringLiteral("até"), 8);
    v.campo(65, 51, 30, 5, "DATA_DESCONTO", 8, true, Qt::AlignLeft | Qt::AlignVCenter, data);

    // The payer.
    const double yp = 57, wl = 30;
    v.caixa(0, yp, largura, 30);
    // Right-aligns the caption in wr and starts the value 1 after it. The widths are chosen so
    // that rows end 1 inside the box: for the Cep, 122 + 12 + 1 + largura - 136 gives largura - 1.
    const auto dado = [&](double x, double yy, double wr, const QString& r, const char* c, double wc2) {
        v.rotulo(x, yp + yy, wr, 5, r, 8, false, direita);
        v.campo(x + wr + 1, yp + yy, wc2, 5, c, 9, true);
    };
    dado(0, 1, wl, QStringLiteral("Nome Sacado:"), "SACADO", largura - wl - 2);
    dado(0, 6.5, wl, QStringLiteral("Endereço:"), "ENDERECO", largura - wl - 2);
    dado(0, 12, wl, QStringLiteral("Município:"), "CIDADE", 60);
    dado(92, 12, 16, QStringLiteral("Estado:"), "UF", 12);
    dado(122, 12, 12, QStringLiteral("Cep:"), "CEP", largura - 136);
    // The place of payment is the payer's own city, so CIDADE is printed a second time.
    dado(0, 17.5, wl, QStringLiteral("Praça Pagto.:"), "CIDADE", largura - wl - 2);
    dado(0, 23, wl, QStringLiteral("Insc. CNPJ N°:"), "CNPJ", 60);
    dado(92, 23, 30, QStringLiteral("Inscr. Est. N°:"), "INSCRICAO_ESTADUAL", largura - 124);

    // The amount in words, the acknowledgement, the signatures.
    const double ye = 89;
    v.caixa(0, ye, largura, 12);
    band.AddLine({22, y0 + ye}, {22, y0 + ye + 12}, 0.3);
    v.rotulo(0, ye + 1, 22, 5, QStringLiteral("VALOR POR"), 8, true, centro);
    v.rotulo(0, ye + 6, 22, 5, QStringLiteral("EXTENSO"), 8, true, centro);
    v.memo(24, ye + 1, largura - 26, 10, "VALOR_EXTENSO", Qt::AlignHCenter | Qt::AlignVCenter);
    v.memo(0, 103, largura, 9, "MENSAGEM", Qt::AlignLeft | Qt::AlignTop);
    v.rotulo(0, 114, 60, 5, QStringLiteral("Em ______/_______/_______"), 9, false, centro);
    v.rotulo(0, 119, 60, 4, QStringLiteral("Data do Aceite"), 7, false, centro);
    v.linha(66, 118, 126);
    v.rotulo(66, 119, 60, 4, QStringLiteral("Assinatura do Sacado"), 7, false, centro);
    v.campo(0, 124, largura, 6, "EMPRESA", 12, true, centro);
    v.linha(30, 134, largura - 30);
    // The lowest object of a copy, ending at 138.5. That stays above the second copy's top at
    // 140.23, and in the second copy it ends at 278.73, just within the band height of 278.871.
    v.rotulo(30, 134.5, largura - 60, 4, QStringLiteral("Assinatura do emitente"), 7, false, centro);
}

}  // namespace

void TF_eDocImpressaoBoleto::criarDuplicata()
{
    // The ORDER BY follows the second select and therefore sorts the whole union, by alias. It
    // keeps a payer's titles together, then those of one invoice in order of due date.
    Q_Duplicata.SQL.SetText(selectDuplicata(true) + QStringLiteral("UNION ALL\n") + selectDuplicata(false) +
                            QStringLiteral(" ORDER BY SACADO, NUMERO_FATURA, DATA_VENCIMENTO"));
    report::Report& r = ppRpDuplicata;
    r.Title = QStringLiteral("DUPLICATA DE VENDA MERCANTIL");
    r.Page = report::PageFormat::a4();
    r.Margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    r.SetDataSet(&Q_Duplicata);
    // A selection without titles gives no page instead of an empty form.
    r.PrintIfEmpty = false;
    report::Band& band = r.Detail();
    // A4 is 297 high, less two margins of 6.35 leaves 284.3. One band of this height fits and a
    // second does not, so each title starts a new page.
    band.Height = 278.871;
    montaVia(band, 0, QStringLiteral("1ª Via"), r.BandWidth());
    // The offset is a little over half the band height, which puts the second copy on the lower
    // half of the sheet.
    montaVia(band, 140.23, QStringLiteral("2ª Via"), r.BandWidth());
}

}  // namespace printing
