/*
 * Turns the XML of an authorised NF-e into the pages of a DANFE. MontarDanfe reads the XML into a
 * Nota through lerNota and passes it to Layout::montar; the TspdNFe methods then export, print or
 * preview the Document. The sections from canhoto to transporte take the y where they start and
 * return the y where the next one starts. Items that do not fit carry over through an index handed
 * from page to page, and additional text through two lists of lines still to print. Sheet numbers
 * are filled in last, when the page total is known.
 */
#include "platform/fiscal/Danfe.h"

#include "platform/fiscal/Code128.h"
#include "platform/fiscal/DocumentoAuxiliar.h"
#include "platform/report/TextMetrics.h"

#include <QImage>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform::fiscal {
namespace {

using platform::report::Document;
using platform::report::LineItem;
using platform::report::Page;
using platform::report::RectItem;
using platform::report::ReportFont;
using platform::report::TextItem;
using platform::report::TextMetrics;
using namespace platform::fiscal::auxiliar;

// One bill as it stands in the XML. The date and the amount stay raw here and are formatted only
// when fatura draws them.
struct Duplicata { QString numero, vencimento, valor; };

// One product line, as text. Most of it is copied straight from the XML, but lerNota builds cst
// from two elements and may append a second paragraph to descricao. Amounts keep the decimal point
// of the XML until colunasDoItem formats them.
struct Item {
    QString codigo, descricao, ncm, cst, cfop, unidade, quantidade, valorUnitario, valorTotal;
    QString bcIcms, vIcms, vIpi, pIcms, pIpi;
};

// The content of the note detached from the XML tree: it holds text and no nodes, so it can be
// used after the parsed document is gone. A field whose element is missing is an empty string, and
// the drawing code relies on that to leave out optional parts.
struct Nota {
    QString chave, numero, serie, natOp, tpNF, tpAmb, dhEmi, dhSaiEnt;
    QString emitNome, emitFantasia, emitDoc, emitIE, emitIEST;
    Endereco emitEnd;
    QString destNome, destDoc, destIE;
    Endereco destEnd;
    QString fatNumero, fatOriginal, fatDesconto, fatLiquido;
    std::vector<Duplicata> duplicatas;
    QString vBC, vICMS, vBCST, vST, vProd, vFrete, vSeg, vDesc, vOutro, vII, vIPI, vPIS, vCOFINS, vNF, vTotTrib;
    QString modFrete, transpNome, transpDoc, transpIE, transpEnder, transpMun, transpUF;
    QString placa, placaUF, rntc;
    QString qVol, esp, marca, nVol, pesoL, pesoB;
    std::vector<Item> itens;
    QString infCpl, infAdFisco;
    QString nProt, dhRecbto;
};

// Checks on the document (root element, authorisation, access key) happen while x is constructed
// and raise from there, so the rest of the function only copies. The nodes are borrowed from x and
// must not be kept beyond it.
Nota lerNota(const QString& xml)
{
    const XmlNFe x(xml);
    const xmlNode* inf = x.inf;
    const xmlNode* prot = x.prot;
    Nota n;
    n.chave = x.chave;

    // No lookup here needs a null test: filho gives null for a null parent and texto gives an
    // empty string for a null node, so a missing group simply leaves its fields empty.
    const xmlNode* ide = filho(inf, "ide");
    n.numero = texto(ide, "nNF");
    n.serie = texto(ide, "serie");
    n.natOp = texto(ide, "natOp");
    n.tpNF = texto(ide, "tpNF");
    n.tpAmb = texto(ide, "tpAmb");
    n.dhEmi = texto(ide, "dhEmi");
    n.dhSaiEnt = texto(ide, "dhSaiEnt");

    const xmlNode* emitente = filho(inf, "emit");
    n.emitNome = texto(emitente, "xNome");
    n.emitFantasia = texto(emitente, "xFant");
    n.emitDoc = documento(emitente);
    n.emitIE = texto(emitente, "IE");
    n.emitIEST = texto(emitente, "IEST");
    n.emitEnd = lerEndereco(filho(emitente, "enderEmit"));

    const xmlNode* dest = filho(inf, "dest");
    n.destNome = texto(dest, "xNome");
    n.destDoc = documento(dest);
    // documento returns an empty string when there is neither CNPJ nor CPF; a foreign recipient is
    // then identified by idEstrangeiro.
    if (n.destDoc.isEmpty()) n.destDoc = texto(dest, "idEstrangeiro");
    n.destIE = texto(dest, "IE");
    n.destEnd = lerEndereco(filho(dest, "enderDest"));

    // The billing group is optional. When it is missing, the fat paths give empty strings and the
    // loop over dup runs zero times, which makes fatura skip its section.
    const xmlNode* cobr = filho(inf, "cobr");
    n.fatNumero = texto(cobr, "fat/nFat");
    n.fatOriginal = texto(cobr, "fat/vOrig");
    n.fatDesconto = texto(cobr, "fat/vDesc");
    n.fatLiquido = texto(cobr, "fat/vLiq");
    for (const xmlNode* d : filhos(cobr, "dup"))
        n.duplicatas.push_back({texto(d, "nDup"), texto(d, "dVenc"), texto(d, "vDup")});

    const xmlNode* tot = filho(filho(inf, "total"), "ICMSTot");
    n.vBC = texto(tot, "vBC");
    n.vICMS = texto(tot, "vICMS");
    n.vBCST = texto(tot, "vBCST");
    n.vST = texto(tot, "vST");
    n.vProd = texto(tot, "vProd");
    n.vFrete = texto(tot, "vFrete");
    n.vSeg = texto(tot, "vSeg");
    n.vDesc = texto(tot, "vDesc");
    n.vOutro = texto(tot, "vOutro");
    n.vII = texto(tot, "vII");
    n.vIPI = texto(tot, "vIPI");
    n.vPIS = texto(tot, "vPIS");
    n.vCOFINS = texto(tot, "vCOFINS");
    n.vNF = texto(tot, "vNF");
    n.vTotTrib = texto(tot, "vTotTrib");

    const xmlNode* transp = filho(inf, "transp");
    n.modFrete = texto(transp, "modFrete");
    const xmlNode* tra = filho(transp, "transporta");
    n.transpNome = texto(tra, "xNome");
    n.transpDoc = documento(tra);
    n.transpIE = texto(tra, "IE");
    n.transpEnder = texto(tra, "xEnder");
    n.transpMun = texto(tra, "xMun");
    n.transpUF = texto(tra, "UF");
    const xmlNode* veic = filho(transp, "veicTransp");
    n.placa = texto(veic, "placa");
    n.placaUF = texto(veic, "UF");
    n.rntc = texto(veic, "RNTC");
    const xmlNode* vol = filho(transp, "vol");
    n.qVol = texto(vol, "qVol");
    n.esp = texto(vol, "esp");
    n.marca = texto(vol, "marca");
    n.nVol = texto(vol, "nVol");
    n.pesoL = texto(vol, "pesoL");
    n.pesoB = texto(vol, "pesoB");

    for (const xmlNode* det : filhos(inf, "det")) {
        const xmlNode* prod = filho(det, "prod");
        const xmlNode* imp = filho(det, "imposto");
        // The ICMS element wraps a single group whose name depends on the tax situation (ICMS00,
        // ICMS10, ICMSSN102 and so on), so the first child element is taken whatever it is called.
        const xmlNode* icms = primeiroElemento(filho(imp, "ICMS"));
        // IPITrib is there only for an item that is taxed; for others ipi is null and the IPI
        // value and rate stay empty.
        const xmlNode* ipi = filho(filho(imp, "IPI"), "IPITrib");
        Item it;
        it.codigo = texto(prod, "cProd");
        it.descricao = texto(prod, "xProd");
        const QString adProd = texto(det, "infAdProd");
        // The newline puts the item's extra information on a line of its own under the
        // description. The row grows with it, since itens sets the row height from the cell with
        // the most lines.
        if (!adProd.isEmpty()) it.descricao += QLatin1Char('\n') + adProd;
        it.ncm = texto(prod, "NCM");
        const QString cst = texto(icms, "CST");
        // The origin digit goes before the tax code. Origin 0 with CST 00 gives "000"; an issuer
        // under Simples Nacional has no CST, so origin 0 with CSOSN 102 gives "0102".
        it.cst = texto(icms, "orig") + (cst.isEmpty() ? texto(icms, "CSOSN") : cst);
        it.cfop = texto(prod, "CFOP");
        it.unidade = texto(prod, "uCom");
        it.quantidade = texto(prod, "qCom");
        it.valorUnitario = texto(prod, "vUnCom");
        it.valorTotal = texto(prod, "vProd");
        it.bcIcms = texto(icms, "vBC");
        it.vIcms = texto(icms, "vICMS");
        it.pIcms = texto(icms, "pICMS");
        it.vIpi = texto(ipi, "vIPI");
        it.pIpi = texto(ipi, "pIPI");
        n.itens.push_back(it);
    }

    const xmlNode* adic = filho(inf, "infAdic");
    n.infCpl = texto(adic, "infCpl");
    n.infAdFisco = texto(adic, "infAdFisco");
    // prot is the infProt element inside the protocol, so these two are direct children of it.
    n.nProt = texto(prot, "nProt");
    n.dhRecbto = texto(prot, "dhRecbto");
    return n;
}

// Gives the label for a freight code, or the code itself when there is none. "1" becomes "1-Por
// conta do Destinatário"; "5" to "8" have empty entries and come back unchanged, as do an empty
// string and text that is not a number.
QString modalidadeFrete(const QString& m)
{
    // The modalities in the words of layout 4.00.
    static const char* const nomes[] = {"0-Por conta do Remetente", "1-Por conta do Destinatário", "2-Por conta de Terceiros",
                                        "3-Próprio por conta do Remetente", "4-Próprio por conta do Destinatário", "", "", "", "",
                                        "9-Sem Ocorrência de Transporte"};
    bool ok = false;
    const int i = m.toInt(&ok);
    // The order of the tests matters: the range is checked before nomes[i] is read, so a number
    // such as 12 does not index past the table. The names hold accented letters in UTF-8, hence
    // fromUtf8.
    return ok && i >= 0 && i <= 9 && *nomes[i] ? QString::fromUtf8(nomes[i]) : m;
}

// ---- drawing ------------------------------------------------------------------------

constexpr double kEsq = 5, kLarg = 200, kTopo = 5, kBase = 292;
// Distance from one row of fields to the next. It is taken from Pagina so that the rows stacked
// here stay in step with the height Pagina gives a field.
constexpr double kLinha = Pagina::kAlturaCampo;

// Draws a section heading in a strip 3 high. Callers add 3 to y afterwards, or pass y - 3 to put
// the heading above a block already placed.
void titulo(Pagina& p, double y, const QString& s) { p.texto(kEsq, y, kLarg, 3, s, fonte(6, true)); }


// One column of the item grid; largura is in page units and rotulo is UTF-8 text.
struct Coluna { const char* rotulo; double largura; Qt::Alignment alinhamento; };

// The widths add up to 200, the value of kLarg, so the last column ends on the frame; widening one
// column means narrowing another. The order must match the list returned by colunasDoItem, because
// itens pairs the two by position.
const Coluna kColunas[] = {
    {"CÓDIGO", 14, Qt::AlignLeft},       {"DESCRIÇÃO DO PRODUTO / SERVIÇO", 56, Qt::AlignLeft},
    {"NCM/SH", 12, Qt::AlignHCenter},    {"CST", 7, Qt::AlignHCenter},
    {"CFOP", 8, Qt::AlignHCenter},       {"UN", 8, Qt::AlignHCenter},
    {"QUANT.", 14, Qt::AlignRight},      {"VALOR UNIT.", 14, Qt::AlignRight},
    {"VALOR TOTAL", 14, Qt::AlignRight}, {"B.CÁLC. ICMS", 13, Qt::AlignRight},
    {"VALOR ICMS", 11, Qt::AlignRight},  {"VALOR IPI", 10, Qt::AlignRight},
    {"ALÍQ. ICMS", 9.5, Qt::AlignRight}, {"ALÍQ. IPI", 9.5, Qt::AlignRight},
};

// The cells of one item, one for each entry of kColunas and in the same order. A missing or extra
// value would shift the later cells under the wrong heading.
QStringList colunasDoItem(const Item& it)
{
    // Quantity and unit price show two to four decimals as the XML gives them: "1.5" prints as
    // 1,50 and "1.2345" as 1,2345.
    return {it.codigo, it.descricao, it.ncm, it.cst, it.cfop, it.unidade,
            numero(it.quantidade, 2, 4), numero(it.valorUnitario, 2, 4), numero(it.valorTotal),
            numero(it.bcIcms), numero(it.vIcms), numero(it.vIpi), numero(it.pIcms), numero(it.pIpi)};
}

// Draws one Nota into the document inherited from Montagem, which also supplies the logo, the bars
// of the access key and the list of sheet number positions. An instance serves for one call of
// montar, since that call moves the document out.
class Layout : private Montagem {
public:
    // Keeps a reference to the note, not a copy, so the note must outlive the layout. The base is
    // initialised before n_, which is why it gets the key from the parameter n.
    Layout(const Nota& n, const TPrintSettings& s) : Montagem(QStringLiteral("DANFE"), n.chave, s), n_(n) {}

    Document montar()
    {
        // A do-while, so a note without items still gets its first page. The first page may also
        // return 0 with items waiting when it has no room for any; the next page then starts again
        // at item 0 and places at least one, so the loop ends.
        std::size_t proximo = 0;
        do {
            proximo = pagina(proximo);
        } while (proximo < n_.itens.size());
        continuacaoAdicionais();
        // Must come after the continuation pages, because each sheet shows the total number of
        // pages.
        numerarFolhas(doc_, folhas_, QStringLiteral("FOLHA %1/%2"));
        // doc_ is a member, so without std::move it would be copied on return.
        return std::move(doc_);
    }

private:
    // Lays out one page from item `primeiro`; returns the first item left for the next page.
    std::size_t pagina(std::size_t primeiro)
    {
        doc_.pages.emplace_back();
        // The Pagina writes into the page just added. A new one is made after each emplace_back,
        // because growing the list may move the pages already in it.
        Pagina p(doc_.pages.back());
        const bool primeira = doc_.pages.size() == 1;
        double y = kTopo;
        if (primeira) y = canhoto(p, y);
        y = cabecalho(p, y);
        // On continuation pages the items may run down to the bottom of the frame; the first page
        // lowers this limit below.
        double limite = kBase;
        if (primeira) {
            y = destinatario(p, y);
            y = fatura(p, y);
            y = imposto(p, y);
            y = transporte(p, y);
            // Drawn before the items although it stands under them: its height depends on its
            // text, and the items need to know where it begins.
            limite = adicionais(p);
        }
        return itens(p, y, limite, primeiro);
    }

    // The receipt stub: a statement 165 wide beside a number box 35 wide, with a dashed cutting
    // line below. Starting at y = 5, the boxes end at 21, the cut is at 22.8 and the header begins
    // at 24.6.
    double canhoto(Pagina& p, double y)
    {
        const double h = 16;
        // The four values go in with a single arg call, which replaces all markers in one pass.
        // With chained calls, a "%2" inside a company name would be taken for a marker.
        const QString recebemos =
            QStringLiteral("RECEBEMOS DE %1 OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA "
                           "INDICADA AO LADO. EMISSÃO: %2 VALOR TOTAL: R$ %3 DESTINATÁRIO: %4")
                .arg(n_.emitNome, data(n_.dhEmi), numero(n_.vNF), n_.destNome);
        p.retangulo(kEsq, y, 165, 8);
        p.texto(kEsq + 0.6, y + 0.4, 163.8, 7.4, recebemos, fonte(5.5));
        p.campo(kEsq, y + 8, 40, QStringLiteral("DATA DE RECEBIMENTO"), {}, Qt::AlignLeft, 8);
        p.campo(kEsq + 40, y + 8, 125, QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), {},
                Qt::AlignLeft, 8);
        p.retangulo(kEsq + 165, y, 35, h);
        p.texto(kEsq + 165, y + 1.5, 35, 5, QStringLiteral("NF-e"), fonte(11, true), Qt::AlignHCenter);
        p.texto(kEsq + 165, y + 7, 35, 4, QStringLiteral("Nº %1").arg(numeroNota(n_.numero)), fonte(8, true),
                Qt::AlignHCenter);
        p.texto(kEsq + 165, y + 11, 35, 4, QStringLiteral("SÉRIE %1").arg(n_.serie), fonte(8, true),
                Qt::AlignHCenter);
        const double corte = y + h + 1.8;
        // Dashes 1 long at every 2 units; std::min keeps the last one from passing the right edge.
        for (double x = kEsq; x < kEsq + kLarg; x += 2) p.linha(x, corte, std::min(x + 1, kEsq + kLarg), corte, 0.15);
        return y + h + 3.6;
    }

    // Drawn once on each page, also on continuation pages. It adds one entry to folhas_ each time,
    // and numerarFolhas matches those entries to pages by position, so a page must call it exactly
    // once.
    double cabecalho(Pagina& p, double y)
    {
        const double h = 34;
        // issuer
        const double wEmit = 85;
        p.retangulo(kEsq, y, wEmit, h);
        double xTexto = kEsq + 1;
        double wTexto = wEmit - 2;
        // Without a logo the issuer text uses the full width of 83. With one, the 24 by 24 image
        // and a gap of 2 take 26 from the left, leaving 57.
        if (!logo_.isNull()) {
            p.imagem({kEsq + 1, y + 5, 24, 24}, logo_);
            xTexto += 26;
            wTexto -= 26;
        }
        p.texto(kEsq + 0.6, y + 0.4, wEmit - 1.2, 2.4, QStringLiteral("IDENTIFICAÇÃO DO EMITENTE"), fonte(4.8));
        p.texto(xTexto, y + 4, wTexto, 9, n_.emitNome, fonte(9, true), Qt::AlignHCenter);
        const Endereco& e = n_.emitEnd;
        QString endereco = logradouro(e) + QLatin1Char('\n') + e.bairro +
                           QStringLiteral(" - ") + cep(e.cep) + QLatin1Char('\n') + e.mun + QStringLiteral(" - ") + e.uf;
        // The phone line is added only when there is a number, so no bare "Fone:" appears.
        if (!e.fone.isEmpty()) endereco += QStringLiteral("\nFone: ") + telefone(e.fone);
        p.texto(xTexto, y + 14, wTexto, 19, endereco, fonte(7), Qt::AlignHCenter);

        // DANFE box
        const double xD = kEsq + wEmit, wD = 35;
        p.retangulo(xD, y, wD, h);
        p.texto(xD, y + 1, wD, 5, QStringLiteral("DANFE"), fonte(12, true), Qt::AlignHCenter);
        p.texto(xD + 1, y + 6.5, wD - 2, 6, QStringLiteral("Documento Auxiliar da Nota Fiscal Eletrônica"),
                fonte(6), Qt::AlignHCenter);
        p.texto(xD + 2, y + 13.5, 20, 6, QStringLiteral("0 - ENTRADA\n1 - SAÍDA"), fonte(6.5));
        p.retangulo(xD + 24, y + 13.8, 6, 5.5);
        p.texto(xD + 24, y + 14.3, 6, 5, n_.tpNF, fonte(9, true), Qt::AlignHCenter);
        p.texto(xD, y + 21, wD, 4, QStringLiteral("Nº %1").arg(numeroNota(n_.numero)), fonte(8, true),
                Qt::AlignHCenter);
        p.texto(xD, y + 25, wD, 4, QStringLiteral("SÉRIE %1").arg(n_.serie), fonte(8, true), Qt::AlignHCenter);
        // An empty text reserves the place of the sheet number. Its index on the page is kept so
        // that the number can be written when all pages exist.
        folhas_.push_back(p.texto(xD, y + 29, wD, 4, QString(), fonte(8, true), Qt::AlignHCenter));

        // access key with its bar code
        const double xC = xD + wD, wC = kLarg - wEmit - wD;
        // Takes 22 in height, 14 for the bars and 8 for the digits, so the consultation box starts
        // at y + 22 and fills the remaining 12 of the header.
        p.chaveDeAcesso(xC, y, wC, 14, n_.chave, barras_);
        p.retangulo(xC, y + 22, wC, h - 22);
        p.texto(xC + 1, y + 23.5, wC - 2, h - 24,
                QStringLiteral("Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal "
                               "ou no site da Sefaz Autorizadora"),
                fonte(7), Qt::AlignHCenter);
        y += h;

        p.campo(kEsq, y, 120, QStringLiteral("NATUREZA DA OPERAÇÃO"), n_.natOp);
        const QString quando = dataHora(n_.dhRecbto);
        p.campo(kEsq + 120, y, 80, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"),
                n_.nProt + QStringLiteral(" - ") + quando, Qt::AlignHCenter);
        y += kLinha;
        p.campo(kEsq, y, 67, QStringLiteral("INSCRIÇÃO ESTADUAL"), inscricaoEstadual(n_.emitIE, n_.emitEnd.uf));
        // This registration is masked with the recipient's state and not the issuer's: a tax
        // substitute is registered in the state the goods go to.
        p.campo(kEsq + 67, y, 67, QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIBUT."),
                inscricaoEstadual(n_.emitIEST, n_.destEnd.uf));
        p.campo(kEsq + 134, y, 66, QStringLiteral("CNPJ / CPF"), docFormatado(n_.emitDoc));
        return y + kLinha + 1;
    }

    // Three rows of fields whose widths each add up to 200. Date and time of departure come from
    // the same element, dhSaiEnt, split by data and hora; when it is missing both boxes are drawn
    // empty.
    double destinatario(Pagina& p, double y)
    {
        titulo(p, y, QStringLiteral("DESTINATÁRIO / REMETENTE"));
        y += 3;
        const Endereco& e = n_.destEnd;
        p.campo(kEsq, y, 120, QStringLiteral("NOME / RAZÃO SOCIAL"), n_.destNome);
        p.campo(kEsq + 120, y, 50, QStringLiteral("CNPJ / CPF"), docFormatado(n_.destDoc));
        p.campo(kEsq + 170, y, 30, QStringLiteral("DATA DA EMISSÃO"), data(n_.dhEmi), Qt::AlignHCenter);
        y += kLinha;
        p.campo(kEsq, y, 95, QStringLiteral("ENDEREÇO"), logradouro(e));
        p.campo(kEsq + 95, y, 50, QStringLiteral("BAIRRO / DISTRITO"), e.bairro);
        p.campo(kEsq + 145, y, 25, QStringLiteral("CEP"), cep(e.cep), Qt::AlignHCenter);
        p.campo(kEsq + 170, y, 30, QStringLiteral("DATA DA SAÍDA/ENTRADA"), data(n_.dhSaiEnt), Qt::AlignHCenter);
        y += kLinha;
        p.campo(kEsq, y, 80, QStringLiteral("MUNICÍPIO"), e.mun);
        p.campo(kEsq + 80, y, 40, QStringLiteral("FONE / FAX"), telefone(e.fone));
        p.campo(kEsq + 120, y, 10, QStringLiteral("UF"), e.uf, Qt::AlignHCenter);
        p.campo(kEsq + 130, y, 40, QStringLiteral("INSCRIÇÃO ESTADUAL"), inscricaoEstadual(n_.destIE, e.uf));
        p.campo(kEsq + 170, y, 30, QStringLiteral("HORA DA SAÍDA/ENTRADA"), hora(n_.dhSaiEnt), Qt::AlignHCenter);
        return y + kLinha + 1;
    }

    double fatura(Pagina& p, double y)
    {
        // Returning y unchanged makes the section take no space at all when the note has neither
        // invoice nor bills.
        if (n_.duplicatas.empty() && n_.fatNumero.isEmpty()) return y;
        titulo(p, y, QStringLiteral("FATURA / DUPLICATAS"));
        y += 3;
        if (!n_.fatNumero.isEmpty()) {
            p.retangulo(kEsq, y, kLarg, 4.5);
            p.texto(kEsq + 1, y + 0.8, kLarg - 2, 3.5,
                    QStringLiteral("Fatura: %1   Valor original: R$ %2   Desconto: R$ %3   Valor líquido: R$ %4")
                        .arg(n_.fatNumero, numero(n_.fatOriginal), numero(n_.fatDesconto), numero(n_.fatLiquido)),
                    fonte(6.5));
            y += 4.5;
        }
        // Bills run left to right, six to a row, each box 9 high. The eighth one (i = 7) gets
        // column 7 % 6 = 1 and row 7 / 6 = 1, so it stands second in the second row.
        constexpr int porLinha = 6;
        const double w = kLarg / porLinha;
        for (std::size_t i = 0; i < n_.duplicatas.size(); ++i) {
            const Duplicata& d = n_.duplicatas[i];
            const double x = kEsq + double(i % porLinha) * w;
            const double yy = y + double(i / porLinha) * 9;
            p.retangulo(x, yy, w, 9);
            p.texto(x + 1, yy + 0.5, w - 2, 8.5,
                    QStringLiteral("Número: %1\nVenc.: %2\nValor: R$ %3").arg(d.numero, data(d.vencimento), numero(d.valor)),
                    fonte(6));
        }
        // Rounds up to whole rows: 8 bills give (8 + 5) / 6 = 2 rows, and none give 0, so only the
        // closing gap is added.
        const std::size_t linhas = (n_.duplicatas.size() + porLinha - 1) / porLinha;
        return y + double(linhas) * 9 + 1;
    }

    double imposto(Pagina& p, double y)
    {
        titulo(p, y, QStringLiteral("CÁLCULO DO IMPOSTO"));
        y += 3;
        // The approximate taxes only when the note states them: a value it does not carry is no 0,00.
        std::vector<std::pair<QString, QString>> l1 = {{"BASE DE CÁLC. DO ICMS", n_.vBC}, {"VALOR DO ICMS", n_.vICMS},
                                                       {"BASE DE CÁLC. ICMS S.T.", n_.vBCST}, {"VALOR DO ICMS SUBST.", n_.vST},
                                                       {"V. IMP. IMPORTAÇÃO", n_.vII}, {"VALOR DO PIS", n_.vPIS},
                                                       {"V. TOTAL DOS PRODUTOS", n_.vProd}};
        std::vector<std::pair<QString, QString>> l2 = {{"VALOR DO FRETE", n_.vFrete}, {"VALOR DO SEGURO", n_.vSeg},
                                                       {"DESCONTO", n_.vDesc}, {"OUTRAS DESPESAS", n_.vOutro},
                                                       {"VALOR TOTAL DO IPI", n_.vIPI}, {"VALOR DA COFINS", n_.vCOFINS}};
        // Added before the note total so that the total stays the last cell, at the right edge.
        if (!n_.vTotTrib.isEmpty()) l2.push_back({QStringLiteral("V. APROX. DOS TRIBUTOS"), n_.vTotTrib});
        l2.push_back({QStringLiteral("V. TOTAL DA NOTA"), n_.vNF});
        // Cell width follows from the number of cells, so a row fills the frame with 7 cells of
        // about 28.6 or with 8 of 25. A field can be added to either list without touching the
        // geometry.
        const auto linha = [&](const std::vector<std::pair<QString, QString>>& l, double yl) {
            const double w = kLarg / double(l.size());
            for (std::size_t i = 0; i < l.size(); ++i)
                p.campo(kEsq + double(i) * w, yl, w, l[i].first, numero(l[i].second), Qt::AlignRight);
        };
        linha(l1, y);
        linha(l2, y + kLinha);
        return y + 2 * kLinha + 1;
    }

    // Carrier, vehicle and volumes in three rows. The boxes are drawn even when the note names no
    // carrier, with their values left empty.
    double transporte(Pagina& p, double y)
    {
        titulo(p, y, QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
        y += 3;
        p.campo(kEsq, y, 70, QStringLiteral("NOME / RAZÃO SOCIAL"), n_.transpNome);
        p.campo(kEsq + 70, y, 30, QStringLiteral("FRETE POR CONTA"), modalidadeFrete(n_.modFrete));
        p.campo(kEsq + 100, y, 25, QStringLiteral("CÓDIGO ANTT"), n_.rntc);
        p.campo(kEsq + 125, y, 25, QStringLiteral("PLACA DO VEÍCULO"), n_.placa);
        p.campo(kEsq + 150, y, 10, QStringLiteral("UF"), n_.placaUF, Qt::AlignHCenter);
        p.campo(kEsq + 160, y, 40, QStringLiteral("CNPJ / CPF"), docFormatado(n_.transpDoc));
        y += kLinha;
        p.campo(kEsq, y, 100, QStringLiteral("ENDEREÇO"), n_.transpEnder);
        p.campo(kEsq + 100, y, 50, QStringLiteral("MUNICÍPIO"), n_.transpMun);
        p.campo(kEsq + 150, y, 10, QStringLiteral("UF"), n_.transpUF, Qt::AlignHCenter);
        p.campo(kEsq + 160, y, 40, QStringLiteral("INSCRIÇÃO ESTADUAL"), inscricaoEstadual(n_.transpIE, n_.transpUF));
        y += kLinha;
        const double w = kLarg / 6;
        p.campo(kEsq, y, w, QStringLiteral("QUANTIDADE"), n_.qVol, Qt::AlignRight);
        p.campo(kEsq + w, y, w, QStringLiteral("ESPÉCIE"), n_.esp);
        p.campo(kEsq + 2 * w, y, w, QStringLiteral("MARCA"), n_.marca);
        p.campo(kEsq + 3 * w, y, w, QStringLiteral("NUMERAÇÃO"), n_.nVol);
        // Weights show exactly three decimals, so "12.5" prints as 12,500. With these limits
        // numero leaves a missing weight blank instead of printing zero.
        p.campo(kEsq + 4 * w, y, w, QStringLiteral("PESO BRUTO"), numero(n_.pesoB, 3, 3), Qt::AlignRight);
        p.campo(kEsq + 5 * w, y, w, QStringLiteral("PESO LÍQUIDO"), numero(n_.pesoL, 3, 3), Qt::AlignRight);
        return y + kLinha + 1;
    }

    // The additional data at the foot of the first page; returns the top of the block. The
    // block grows with its text (up to a third of the page) so that nothing is cut.
    double adicionais(Pagina& p)
    {
        // Both texts are wrapped once, here, and then used up line by line. The width must be the
        // one blocoAdicionais draws with, because Pagina::texto wraps again and a narrower box
        // would break the lines anew.
        restoCpl_ = TextMetrics::wrap(fonteAdicionais(), n_.infCpl, kLargCpl - 1.2);
        restoFisco_ = TextMetrics::wrap(fonteAdicionais(), n_.infAdFisco, kLargFisco - 1.2);
        const double lh = TextMetrics::lineHeight(fonteAdicionais());
        // The 4 covers the caption and a little slack. blocoAdicionais takes off only 3.2 before
        // dividing by the line height, so the 0.8 left over keeps rounding from dropping the last
        // line.
        const double texto = double(std::max(restoCpl_.size(), restoFisco_.size())) * lh + 4;
        // The height stays between 25 and (292 - 5) / 3, about 95.7. At the minimum the block
        // starts at 267; lines beyond the maximum stay in the lists for continuacaoAdicionais.
        const double h = std::clamp(texto, 25.0, (kBase - kTopo) / 3);
        const double y = kBase - h;
        blocoAdicionais(p, y, h, QStringLiteral("DADOS ADICIONAIS"));
        // Leaves 3 for the heading above the block and 1 as a gap under the items.
        return y - 4;
    }

    // The additional data that did not fit the first page, on pages of their own.
    void continuacaoAdicionais()
    {
        // Each round removes at least one line from a list that is not empty, since
        // blocoAdicionais counts a minimum of one, so the loop comes to an end.
        while (!restoCpl_.isEmpty() || !restoFisco_.isEmpty()) {
            doc_.pages.emplace_back();
            Pagina p(doc_.pages.back());
            // The 3 added makes room for the heading, which blocoAdicionais draws above the y it
            // is given.
            const double y = cabecalho(p, kTopo) + 3;
            blocoAdicionais(p, y, kBase - y, QStringLiteral("DADOS ADICIONAIS (CONTINUAÇÃO)"));
        }
    }

    // Fills the block with the lines left that fit and keeps the others.
    void blocoAdicionais(Pagina& p, double y, double h, const QString& tituloBloco)
    {
        const ReportFont f = fonteAdicionais();
        const int cabem = std::max(1, int((h - 3.2) / TextMetrics::lineHeight(f)));
        titulo(p, y - 3, tituloBloco);
        p.retangulo(kEsq, y, kLargCpl, h);
        p.texto(kEsq + 0.6, y + 0.3, kLargCpl - 1.2, 2.4, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), fonte(4.8));
        p.texto(kEsq + 0.6, y + 3, kLargCpl - 1.2, h - 3.2, restoCpl_.mid(0, cabem).join(QLatin1Char('\n')), f);
        p.retangulo(kEsq + kLargCpl, y, kLargFisco, h);
        p.texto(kEsq + kLargCpl + 0.6, y + 0.3, kLargFisco - 1.2, 2.4, QStringLiteral("RESERVADO AO FISCO"), fonte(4.8));
        p.texto(kEsq + kLargCpl + 0.6, y + 3, kLargFisco - 1.2, h - 3.2, restoFisco_.mid(0, cabem).join(QLatin1Char('\n')), f);
        // mid past the end gives an empty list, so when one text finishes first its box goes on
        // being drawn, empty, beside the other.
        restoCpl_ = restoCpl_.mid(cabem);
        restoFisco_ = restoFisco_.mid(cabem);
    }

    static ReportFont fonteAdicionais() { return fonte(6.5); }
    // The two boxes share the frame: 130 + 70 = 200.
    static constexpr double kLargCpl = 130, kLargFisco = 70;

    // Draws the grid from item primeiro down to limite and returns the index of the first item not
    // placed. An item is kept whole: it is measured first and moves to the next page if it does
    // not fit.
    std::size_t itens(Pagina& p, double y, double limite, std::size_t primeiro)
    {
        titulo(p, y, QStringLiteral("DADOS DO PRODUTO / SERVIÇO"));
        y += 3;
        const double topo = y;
        const ReportFont fCab = fonte(4.8, true);
        const ReportFont fItem = fonte(6);
        const double lh = TextMetrics::lineHeight(fItem);
        double x = kEsq;
        for (const Coluna& c : kColunas) {
            p.texto(x + 0.4, y + 0.5, c.largura - 0.8, 4, QString::fromUtf8(c.rotulo), fCab, Qt::AlignHCenter);
            x += c.largura;
        }
        y += 4.5;
        p.linha(kEsq, y, kEsq + kLarg, y);
        y += 0.6;
        // The homologation mark goes under the grid, in room kept for it, never over an item.
        const bool marca = n_.tpAmb == QLatin1String("2") && primeiro == 0;
        // The mark needs 6: it starts 1 below the grid and is 5 high. Taking 6.5 off before any
        // item is placed keeps that strip free.
        if (marca) limite -= 6.5;
        std::size_t i = primeiro;
        for (; i < n_.itens.size(); ++i) {
            const QStringList valores = colunasDoItem(n_.itens[i]);
            std::vector<QStringList> linhas;
            qsizetype maior = 1;
            int c = 0;
            for (const Coluna& col : kColunas) {
                // The cells are wrapped before anything is drawn because the tallest decides the
                // height of the row. The wrapped lines are kept and put straight into the TextItem
                // below, which avoids wrapping them twice.
                linhas.push_back(TextMetrics::wrap(fItem, valores[c++], col.largura - 0.8));
                maior = std::max(maior, linhas.back().size());
            }
            const double h = double(maior) * lh + 0.8;
            // The first page may be full before its first item; on a continuation page the first
            // item is set even when taller than the page, or it would never be.
            if (y + h > limite && (i > primeiro || doc_.pages.size() == 1)) break;
            x = kEsq;
            c = 0;
            for (const Coluna& col : kColunas) {
                TextItem t;
                t.rect = {x + 0.4, y + 0.4, col.largura - 0.8, h - 0.4};
                t.font = fItem;
                t.align = col.alinhamento;
                t.lineHeight = lh;
                t.lines = linhas[c++];
                p.page().items.push_back(t);
                x += col.largura;
            }
            y += h;
            p.linha(kEsq, y, kEsq + kLarg, y, 0.1, QColor(170, 170, 170));
        }
        // Closes the grid 2 below the last item but not past the limit: with a limit of 263, y =
        // 200 gives 202 and y = 262 gives 263. For an item that ran over the limit, y itself is
        // used so that the frame still encloses it.
        const double fundo = std::max(y, std::min(limite, y + 2));
        p.retangulo(kEsq, topo, kLarg, fundo - topo);
        x = kEsq;
        // The separators come after the items because the bottom of the grid is only known now.
        // The last column gets none, as the frame already draws its right side.
        for (std::size_t c = 0; c + 1 < std::size(kColunas); ++c) {
            x += kColunas[c].largura;
            p.linha(x, topo, x, fundo, 0.15);
        }
        if (marca) {
            ReportFont aviso = fonte(9, true);
            aviso.color = QColor(150, 150, 150);
            p.texto(kEsq, fundo + 1, kLarg, 5, QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), aviso,
                    Qt::AlignHCenter);
        }
        return i;
    }

    const Nota& n_;
    QStringList restoCpl_, restoFisco_;
};

}  // namespace

// Cuts the key every four characters; 44 digits give 11 groups. A length that is not a multiple of
// four leaves a shorter last group.
QString FormatarChaveAcesso(const QString& chave)
{
    QStringList grupos;
    for (int i = 0; i < chave.size(); i += 4) grupos << chave.mid(i, 4);
    return grupos.join(QLatin1Char(' '));
}

Document MontarDanfe(const QString& xmlNfeProc, const TPrintSettings& settings)
{
    // n is a named local because Layout refers to it while it draws. Errors in the XML are raised
    // here, before the logo is loaded.
    const Nota n = lerNota(xmlNfeProc);
    return Layout(n, settings).montar();
}

void TspdNFe::ExportarDanfe(const QString&, const QString& aLoteNotas, int, const QString& aExportarParaArquivo,
                            int aFormato, const QString&)
{
    // Format and file name are checked first, so a wrong argument is reported before the XML is
    // parsed and laid out.
    verificarExportacao(QStringLiteral("DANFE"), aFormato, aExportarParaArquivo);
    exportarPdf(MontarDanfe(aLoteNotas, DanfeSettings), QStringLiteral("DANFE"), aExportarParaArquivo);
}

void TspdNFe::ImprimirDanfe(const QString&, const QString& aLoteNotas, const QString& aNomeImpressora, const QString&)
{
    // aLoteNotas holds the XML text itself and goes unchanged to MontarDanfe. An invalid note
    // raises there, so nothing reaches the printer.
    imprimir(MontarDanfe(aLoteNotas, DanfeSettings), QStringLiteral("DANFE"), aNomeImpressora);
}

void TspdNFe::VisualizarDanfe(const QString&, const QString& aLoteNotas, const QString&)
{
    // The document is passed as a temporary, so visualizar can take it over without a copy.
    visualizar(MontarDanfe(aLoteNotas, DanfeSettings));
}

}  // namespace platform::fiscal
