/*
 * Turns an authorised NFC-e XML into a single narrow page and hands it to export, printing or
 * preview. A cursor object places each block under the previous one and advances by the height
 * that block took, so the order of the calls is the order on paper. The page height is unknown
 * until the last block is placed and is therefore set at the end. The three component methods at
 * the bottom all build the page through the same layout function with DanfceSettings, and differ
 * only in where they send the result.
 */
#include "platform/fiscal/Danfce.h"

#include "platform/fiscal/DocumentoAuxiliar.h"
#include "platform/fiscal/Danfe.h"
#include "platform/report/TextMetrics.h"

#include <QImage>

#include <memory>

namespace platform::fiscal {
namespace {

using platform::report::Document;
using platform::report::ReportFont;
using platform::report::TextMetrics;
using namespace platform::fiscal::auxiliar;

// Millimetres. The printable band is 80 - 2 * 3 = 74 wide, running from x = 3 to x = 77.
constexpr double kLargura = 80, kMargem = 3, kConteudo = kLargura - 2 * kMargem;

QString formaPagamento(const QString& t)
{
    static const struct { const char* codigo; const char* nome; } formas[] = {
        {"01", "Dinheiro"}, {"02", "Cheque"}, {"03", "Cartão de Crédito"}, {"04", "Cartão de Débito"},
        {"05", "Crédito Loja"}, {"10", "Vale Alimentação"}, {"11", "Vale Refeição"}, {"12", "Vale Presente"},
        {"13", "Vale Combustível"}, {"15", "Boleto Bancário"}, {"16", "Depósito Bancário"},
        {"17", "Pagamento Instantâneo (PIX)"}, {"18", "Transferência bancária"}, {"19", "Programa de fidelidade"},
        {"90", "Sem pagamento"}, {"99", "Outros"},
    };
    for (const auto& f : formas)
        if (t == QLatin1String(f.codigo)) return QString::fromUtf8(f.nome);
    // A code missing from the table is printed as it stands, so the payment line never loses its
    // label.
    return t;
}

// The roll grows downwards: each call places its text below the previous one.
class Bobina {
public:
    // Adds the document's one page; every block of this roll goes onto it, however long it gets.
    explicit Bobina(Document& d) : p_(d.pages.emplace_back()) {}

    void texto(const QString& s, const ReportFont& f, Qt::Alignment a = Qt::AlignHCenter)
    {
        // Empty text takes no height, so callers can pass optional XML fields without testing them
        // and no gap is left.
        if (s.isEmpty()) return;
        // The height comes from wrapping at the same width the text is drawn in. If the two widths
        // differed, the next block could overlap this one.
        const double h = double(TextMetrics::wrap(f, s, kConteudo).size()) * TextMetrics::lineHeight(f);
        p_.texto(kMargem, y_, kConteudo, h, s, f, a);
        y_ += h;
    }
    // A label on the left and a value on the right of the same line.
    void par(const QString& rotulo, const QString& valor, const ReportFont& f)
    {
        // The value is kept on one line and only the label wraps. The extra 0.5 mm is slack over
        // the measured width. A value measuring 20 gets 20.5, leaving the label 74 - 20.5 - 1 =
        // 52.5 with a 1 mm gap, and the value starts at 56.5 and ends at the right margin, 77.
        const double wValor = TextMetrics::width(f, valor) + 0.5;
        const double h = double(TextMetrics::wrap(f, rotulo, kConteudo - wValor - 1).size()) * TextMetrics::lineHeight(f);
        p_.texto(kMargem, y_, kConteudo - wValor - 1, h, rotulo, f);
        p_.texto(kMargem + kConteudo - wValor, y_, wValor, TextMetrics::lineHeight(f), valor, f, Qt::AlignRight);
        y_ += h;
    }
    void separador()
    {
        y_ += 1;
        // Dashes of 0.8 mm every 1.5 mm. The last one starts at 76.5 and would end at 77.3, so it
        // is cut at the margin, 77.
        for (double x = kMargem; x < kMargem + kConteudo; x += 1.5)
            p_.linha(x, y_, std::min(x + 0.8, kMargem + kConteudo), y_, 0.15);
        y_ += 1;
    }
    void qrCode(const QString& conteudo, double lado)
    {
        // Centred in the band: a side of 36 starts at x = 3 + (74 - 36) / 2 = 22. No spacing is
        // added here; the caller does that with avanca.
        p_.qrCode(kMargem + (kConteudo - lado) / 2, y_, lado, conteudo, QStringLiteral("a NFC-e"));
        y_ += lado;
    }
    void imagem(const QImage& img, double altura)
    {
        // Fits the image in a box of the band's width by altura without distorting it. With altura
        // 14, a 400 x 100 logo becomes 56 x 14 and starts at x = 12; a very wide one is limited by
        // the 74 mm instead and comes out lower.
        const QSizeF s = QSizeF(img.size()).scaled(QSizeF(kConteudo, altura), Qt::KeepAspectRatio);
        p_.imagem({kMargem + (kConteudo - s.width()) / 2, y_, s.width(), s.height()}, img);
        y_ += s.height() + 1;
    }
    void avanca(double mm) { y_ += mm; }
    double y() const { return y_; }

private:
    Pagina p_;
    double y_ = kMargem;
};

}  // namespace

Document MontarDanfce(const QString& xmlNfeProc, const TPrintSettings& settings)
{
    // The node pointers used below are reached through x, so it has to live until the layout is
    // finished.
    const XmlNFe x(xmlNfeProc);
    const xmlNode* supl = x.supl;
    const QString qr = texto(supl, "qrCode");
    if (qr.isEmpty()) throw EFiscal(QStringLiteral("O XML da NFC-e não contém o QR Code de consulta (infNFeSupl)."));
    const QImage logo = carregarLogo(settings);

    Document doc;
    doc.title = QStringLiteral("DANFCE %1").arg(x.chave);
    Bobina b(doc);
    const ReportFont normal = fonte(7), pequena = fonte(6), negrito = fonte(7, true);
    const xmlNode* inf = x.inf;
    const xmlNode* emitente = filho(inf, "emit");
    const xmlNode* end = filho(emitente, "enderEmit");
    const xmlNode* ide = filho(inf, "ide");

    if (!logo.isNull()) b.imagem(logo, 14);
    b.texto(texto(emitente, "xNome"), negrito);
    b.texto(QStringLiteral("CNPJ: %1  IE: %2").arg(docFormatado(documento(emitente)), texto(emitente, "IE")), pequena);
    b.texto(QStringLiteral("%1, %2 - %3 - %4 - %5")
                .arg(texto(end, "xLgr"), texto(end, "nro"), texto(end, "xBairro"), texto(end, "xMun"), texto(end, "UF")),
            pequena);
    b.separador();
    b.texto(QStringLiteral("DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"), negrito);
    b.separador();

    b.par(QStringLiteral("# CÓDIGO DESCRIÇÃO"), QStringLiteral("QTDE UN x VL UNIT = VL TOTAL"), pequena);
    int n = 0;
    for (const xmlNode* det : filhos(inf, "det")) {
        const xmlNode* prod = filho(det, "prod");
        // The counter is padded to three digits, as in 007. Code and description go in through one
        // arg call, so a percent sign followed by a digit in a product name is not taken for a
        // placeholder.
        b.texto(QStringLiteral("%1 %2 %3").arg(++n, 3, 10, QLatin1Char('0')).arg(texto(prod, "cProd"), texto(prod, "xProd")),
                pequena, Qt::AlignLeft);
        b.texto(QStringLiteral("%1 %2 x %3 = %4")
                    .arg(numero(texto(prod, "qCom"), 0, 3), texto(prod, "uCom"), numero(texto(prod, "vUnCom"), 2, 3),
                         numero(texto(prod, "vProd"))),
                pequena, Qt::AlignRight);
    }
    b.separador();

    const xmlNode* tot = filho(filho(inf, "total"), "ICMSTot");
    // Counts the det lines, not the sum of their quantities.
    b.par(QStringLiteral("QTD. TOTAL DE ITENS"), QString::number(n), normal);
    b.par(QStringLiteral("VALOR TOTAL R$"), numero(texto(tot, "vProd")), normal);
    const QString desconto = texto(tot, "vDesc");
    if (!desconto.isEmpty() && desconto.toDouble() != 0) b.par(QStringLiteral("DESCONTO R$"), numero(desconto), normal);
    // Other expenses, freight and insurance are shown as one sum; an absent field counts as 0.
    // Rounding to two decimals comes before the zero test, so the line appears only when it would
    // show at least a cent: 5.00 + 10.50 + nothing gives 15.50.
    const QString acrescimo = QString::number(texto(tot, "vOutro").toDouble() + texto(tot, "vFrete").toDouble() +
                                                  texto(tot, "vSeg").toDouble(), 'f', 2);
    if (acrescimo.toDouble() != 0) b.par(QStringLiteral("ACRÉSCIMOS R$"), numero(acrescimo), normal);
    // Read from the note, not calculated from the lines above.
    b.par(QStringLiteral("VALOR A PAGAR R$"), numero(texto(tot, "vNF")), negrito);
    b.par(QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), pequena);
    const xmlNode* pag = filho(inf, "pag");
    for (const xmlNode* d : filhos(pag, "detPag"))
        b.par(formaPagamento(texto(d, "tPag")), numero(texto(d, "vPag")), normal);
    const QString troco = texto(pag, "vTroco");
    // Unlike the discount, change is printed even when it is zero; only an absent field drops the
    // line.
    if (!troco.isEmpty()) b.par(QStringLiteral("TROCO R$"), numero(troco), normal);
    b.separador();

    b.texto(QStringLiteral("Consulte pela Chave de Acesso em"), negrito);
    b.texto(texto(supl, "urlChave"), pequena);
    // The key shrinks in quarter-point steps until it fits on one line, stopping at 4.5. If it is
    // still too wide there, texto wraps it and the blocks below move down accordingly.
    ReportFont fonteChave = fonte(7, true);
    const QString chave = FormatarChaveAcesso(x.chave);
    while (fonteChave.pointSize > 4.5 && TextMetrics::width(fonteChave, chave) > kConteudo) fonteChave.pointSize -= 0.25;
    b.texto(chave, fonteChave);
    b.separador();

    const xmlNode* dest = filho(inf, "dest");
    const QString doc_ = documento(dest);
    // A name alone does not identify the consumer; a CPF, a CNPJ or a foreign id is needed.
    if (doc_.isEmpty() && texto(dest, "idEstrangeiro").isEmpty()) {
        b.texto(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), negrito);
    } else {
        // The length is tested on the number before formatting, since punctuation would change it:
        // 11 characters mean a CPF, any other length is labelled CNPJ.
        const QString id = doc_.isEmpty() ? QStringLiteral("Id. Estrangeiro %1").arg(texto(dest, "idEstrangeiro"))
                                          : (doc_.size() == 11 ? QStringLiteral("CPF ") : QStringLiteral("CNPJ ")) +
                                                docFormatado(doc_);
        // Trimming removes the space left at the end when there is no name.
        b.texto(QStringLiteral("CONSUMIDOR - %1 %2").arg(id, texto(dest, "xNome")).trimmed(), negrito);
    }
    b.separador();

    b.texto(QStringLiteral("NFC-e nº %1 Série %2 %3 %4")
                .arg(numeroNota(texto(ide, "nNF")), texto(ide, "serie"), data(texto(ide, "dhEmi")), hora(texto(ide, "dhEmi"))),
            negrito);
    b.texto(QStringLiteral("Protocolo de Autorização: %1").arg(texto(x.prot, "nProt")), normal);
    const QString recebido = texto(x.prot, "dhRecbto");
    b.texto(QStringLiteral("Data de Autorização: %1 %2").arg(data(recebido), hora(recebido)), normal);
    if (texto(ide, "tpAmb") == QLatin1String("2"))
        b.texto(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), negrito);
    b.avanca(1);
    b.qrCode(qr, 36);
    b.avanca(1);

    const QString tributos = texto(tot, "vTotTrib");
    if (!tributos.isEmpty())
        b.texto(QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012) R$ %1").arg(numero(tributos)), pequena);
    b.texto(texto(filho(inf, "infAdic"), "infCpl"), pequena, Qt::AlignLeft);

    // Must follow the last block, because y() is the final height only then. Content ending at 180
    // gives a page of 183, with a bottom margin equal to the top one.
    doc.format.sizeMm = {kLargura, b.y() + kMargem};
    return doc;
}

// aLoteNotas is passed on as the nfeProc XML of one note. The unnamed parameters are ignored, here
// and in the two methods below.
void TspdNFCe::ExportarDanfce(const QString&, const QString& aLoteNotas, const QString& aExportarParaArquivo,
                              int aFormato, const QString&)
{
    // Runs before the layout, so the export arguments are checked before the XML is parsed.
    verificarExportacao(QStringLiteral("DANFCE"), aFormato, aExportarParaArquivo);
    exportarPdf(MontarDanfce(aLoteNotas, DanfceSettings), QStringLiteral("DANFCE"), aExportarParaArquivo);
}

void TspdNFCe::ImprimirDanfce(const QString&, const QString& aLoteNotas, const QString& aNomeImpressora,
                              const QString&)
{
    imprimir(MontarDanfce(aLoteNotas, DanfceSettings), QStringLiteral("DANFCE"), aNomeImpressora);
}

void TspdNFCe::VisualizarDanfce(const QString&, const QString& aLoteNotas, const QString&)
{
    visualizar(MontarDanfce(aLoteNotas, DanfceSettings));
}

}  // namespace platform::fiscal
