// The correction letter's printed form: the event file read back (the letter as the tax
// authority registered it) and laid out on one A4 page.

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/Danfe.h"
#include "platform/fiscal/DocumentoAuxiliar.h"

#include <QDir>
#include <QSaveFile>

#include <libxml/parser.h>

namespace platform::fiscal {

namespace {

using namespace platform::fiscal::auxiliar;
using platform::report::Document;
using platform::report::Page;
using platform::report::PageFormat;

// The first element of that name at any depth.
const xmlNode* procura(const xmlNode* n, const char* nome)
{
    // Depth first in document order: a match wins over its own descendants, and a node's children
    // are searched before its next sibling. The walk also covers the siblings after n, so a caller
    // wanting only what lies inside a node passes its children. Namespaces are ignored, and a null
    // n gives null.
    for (const xmlNode* c = n; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (xmlStrcmp(c->name, BAD_CAST nome) == 0) return c;
        if (const xmlNode* f = procura(c->children, nome)) return f;
    }
    return nullptr;
}

// Plain text as read from the XML, formatted only by layout. The four fields from protocolo to
// xMotivo, leaving out ambiente, come from the authority's answer and stay empty when the file
// holds none.
struct Carta {
    QString chave, orgao, cnpj, dhEvento, seq, correcao, condicao, protocolo, dhRegistro, cStat, xMotivo, ambiente;
};

Carta leCarta(const QString& xml)
{
    const QByteArray b = xml.toUtf8();
    if (b.trimmed().isEmpty()) throw EFiscal(QStringLiteral("A carta de correção não tem XML."));
    // No network and no DTD: the file comes from outside.
    xmlDocPtr doc = xmlReadMemory(b.constData(), int(b.size()), "cce.xml", "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) throw EFiscal(QStringLiteral("O XML da carta de correção não é válido."));
    // Frees the document on each way out, the throws and the early return below included. The
    // nodes point into it, so only copied text may leave this function.
    struct Libera {
        xmlDocPtr d;
        ~Libera() { xmlFreeDoc(d); }
    } libera{doc};
    // libxml2 sets intSubset for any DOCTYPE, even one that declares nothing, so such a file is
    // turned away before a field is read.
    if (doc->intSubset) throw EFiscal(QStringLiteral("O XML da carta de correção não é válido."));
    const xmlNode* raiz = xmlDocGetRootElement(doc);
    // The file may be the bare evento or a wrapper holding evento and retEvento. Both of these
    // contain an infEvento, so the search starts at evento to get the letter's own; the root
    // serves when there is no evento.
    const xmlNode* evento = procura(raiz, "evento");
    const xmlNode* inf = procura(evento ? evento : raiz, "infEvento");
    if (!inf || texto(inf, "tpEvento") != QLatin1String("110110"))
        throw EFiscal(QStringLiteral("O XML informado não é de uma carta de correção eletrônica."));
    Carta c;
    c.chave = texto(inf, "chNFe");
    c.orgao = texto(inf, "cOrgao");
    // The issuer is a company or a person: the CPF is taken only when the CNPJ is missing or
    // empty.
    c.cnpj = texto(inf, "CNPJ").isEmpty() ? texto(inf, "CPF") : texto(inf, "CNPJ");
    c.dhEvento = texto(inf, "dhEvento");
    c.seq = texto(inf, "nSeqEvento");
    c.ambiente = texto(inf, "tpAmb");
    c.correcao = texto(inf, "detEvento/xCorrecao");
    c.condicao = texto(inf, "detEvento/xCondUso");
    if (const xmlNode* ret = procura(raiz, "retEvento")) {
        // Searching from the children of retEvento reaches the answer's infEvento and not the one
        // already read from evento. Without it the letter still prints, with the registration
        // boxes blank.
        const xmlNode* ri = procura(ret->children, "infEvento");
        if (!ri) return c;
        c.protocolo = texto(ri, "nProt");
        c.dhRegistro = texto(ri, "dhRegEvento");
        c.cStat = texto(ri, "cStat");
        c.xMotivo = texto(ri, "xMotivo");
    }
    return c;
}

// Draws from top to bottom with y as the cursor, in millimetres: 10 of margin on each side plus w
// = 190 make the 210 of an A4 sheet. Heights are fixed, so the last box starts at y = 216 and ends
// at 256, inside the 297 of the page. Making any block taller moves all that follow it.
Document layout(const Carta& c)
{
    Document d;
    d.title = QStringLiteral("Carta de Correção Eletrônica");
    d.format = PageFormat::a4();
    // The page must exist before Pagina is built, since Pagina draws on the one it is handed.
    d.pages.emplace_back();
    Pagina p(d.pages.back());
    const double x = 10, w = 190;
    double y = 10;
    p.retangulo(x, y, w, 16, 0.4);
    p.texto(x, y + 2, w, 7, QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA"), fonte(14, true), Qt::AlignHCenter);
    p.texto(x, y + 10, w, 5, QStringLiteral("Não possui valor fiscal. Simples representação do evento indicado abaixo."),
            fonte(7), Qt::AlignHCenter);
    y += 20;

    // One labelled box, 11 high: small label on top, bold value below. A row steps y by 11 when
    // another row follows directly and by 15 before a new heading. The widths in each row must add
    // up to w, as 30 + 30 + 50 + 40 + 40 = 190 does.
    auto campo = [&](double cx, double cy, double cw, const QString& rotulo, const QString& valor) {
        p.retangulo(cx, cy, cw, 11);
        p.texto(cx + 1, cy + 0.5, cw - 2, 3.5, rotulo, fonte(6));
        p.texto(cx + 1, cy + 4.5, cw - 2, 6, valor, fonte(9, true));
    };
    // Fixed positions of the 44-digit access key: 20 digits of state, year and month, and CNPJ
    // come first, then model (20-21), series (22-24) and number (25-33). A key cut short gives
    // shorter or empty pieces, not an error.
    const QString modelo = c.chave.mid(20, 2), serie = c.chave.mid(22, 3), numero = c.chave.mid(25, 9);
    p.texto(x, y, w, 5, QStringLiteral("NOTA FISCAL ELETRÔNICA"), fonte(8, true));
    y += 5;
    campo(x, y, 130, QStringLiteral("CHAVE DE ACESSO"), FormatarChaveAcesso(c.chave));
    campo(x + 130, y, 60, QStringLiteral("CNPJ/CPF DO EMITENTE"), docFormatado(c.cnpj));
    y += 11;
    campo(x, y, 30, QStringLiteral("MODELO"), modelo);
    campo(x + 30, y, 30, QStringLiteral("SÉRIE"), serie);
    campo(x + 60, y, 50, QStringLiteral("NÚMERO"), numeroNota(numero));
    campo(x + 110, y, 40, QStringLiteral("ÓRGÃO"), c.orgao);
    // Only "1" prints as production; any other value, a missing tpAmb included, prints as
    // homologation.
    campo(x + 150, y, 40, QStringLiteral("AMBIENTE"),
          c.ambiente == QLatin1String("1") ? QStringLiteral("Produção") : QStringLiteral("Homologação"));
    y += 15;
    p.texto(x, y, w, 5, QStringLiteral("EVENTO"), fonte(8, true));
    y += 5;
    campo(x, y, 40, QStringLiteral("TIPO DE EVENTO"), QStringLiteral("110110"));
    campo(x + 40, y, 30, QStringLiteral("SEQUÊNCIA"), c.seq);
    campo(x + 70, y, 60, QStringLiteral("DATA E HORA DO EVENTO"), data(c.dhEvento) + QLatin1Char(' ') + hora(c.dhEvento));
    campo(x + 130, y, 60, QStringLiteral("PROTOCOLO"), c.protocolo);
    y += 11;
    // The empty test keeps an unregistered letter from showing a lone separator here and in the
    // box beside it.
    campo(x, y, 70, QStringLiteral("DATA E HORA DO REGISTRO"),
          c.dhRegistro.isEmpty() ? QString() : data(c.dhRegistro) + QLatin1Char(' ') + hora(c.dhRegistro));
    campo(x + 70, y, 120, QStringLiteral("SITUAÇÃO"),
          c.cStat.isEmpty() ? QString() : c.cStat + QStringLiteral(" - ") + c.xMotivo);
    y += 15;
    p.texto(x, y, w, 5, QStringLiteral("CORREÇÃO"), fonte(8, true));
    y += 5;
    // The text area is 2 smaller than the frame on each side: 190 x 110 outside, 186 x 106 inside.
    p.retangulo(x, y, w, 110);
    p.texto(x + 2, y + 2, w - 4, 106, c.correcao, fonte(10));
    y += 114;
    p.texto(x, y, w, 5, QStringLiteral("CONDIÇÕES DE USO"), fonte(8, true));
    y += 5;
    p.retangulo(x, y, w, 40);
    p.texto(x + 2, y + 2, w - 4, 36, c.condicao, fonte(7));
    return d;
}

}  // namespace

// The conditions of use the layout fixes for every correction letter.
const char* const kCondicaoUso =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e "
    "pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados "
    "cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

QString TspdNFe::EnviarCCe(const QString& aChave, const QString& aCorrecao, const QString& aDataHoraEvento,
                           const QString& aOrgao, const QString& aIdLote, int aSequenciaEvento, const QString& aFusoHorario)
{
    // The layout takes the text on one line: line breaks and runs of blanks become one blank.
    const QString correcao = aCorrecao.simplified();
    // Measured after simplified(), so the limits apply to the text that is sent: fifteen blanks
    // count as 0 and are refused.
    if (correcao.size() < 15 || correcao.size() > 1000)
        throw EFiscal(QStringLiteral("A correção deve ter de 15 a 1000 caracteres."));
    if (aSequenciaEvento < 1 || aSequenciaEvento > 20)
        throw EFiscal(QStringLiteral("Sequência de carta de correção inválida: %1.").arg(aSequenciaEvento));
    TEventoNFe e;
    e.chNFe = aChave.trimmed();
    e.tpEvento = QStringLiteral("110110");
    e.nSeqEvento = aSequenciaEvento;
    e.dhEvento = aDataHoraEvento;
    e.fusoHorario = aFusoHorario;
    // The layout numbers batches from 1.
    e.idLote = aIdLote.trimmed().isEmpty() || aIdLote.trimmed() == QLatin1String("0") ? QStringLiteral("1") : aIdLote.trimmed();
    e.cOrgao = aOrgao.trimmed();
    // The schema takes these children in this order. kCondicaoUso is written without accents, so
    // reading it as Latin-1 changes nothing.
    e.detEvento = {{QStringLiteral("descEvento"), QStringLiteral("Carta de Correcao")},
                   {QStringLiteral("xCorrecao"), correcao},
                   {QStringLiteral("xCondUso"), QString::fromLatin1(kCondicaoUso)}};
    const TResultadoEvento r = EnviarEvento(e);
    // The file is written only when there is a procEventoNFe and a folder is configured; otherwise
    // the reply is returned with nothing saved.
    if (!r.procEventoNFe.isEmpty() && !DiretorioXml.trimmed().isEmpty()) {
        QDir().mkpath(DiretorioXml);
        // QSaveFile puts the file in place only at commit, so a failed write leaves an earlier one
        // untouched. The name carries the key but not the sequence: a later letter for the same
        // note replaces the file.
        QSaveFile f(QDir(DiretorioXml).filePath(e.chNFe + QStringLiteral("-cce.xml")));
        if (!f.open(QIODevice::WriteOnly) || f.write(r.procEventoNFe.toUtf8()) < 0 || !f.commit())
            throw EFiscal(QStringLiteral("Não foi possível gravar o XML da carta de correção em %1.").arg(DiretorioXml));
    }
    // The reply as the callers read it: retEnvEvento as a child of the reply's root.
    QString ret = r.retEnvEvento.trimmed();
    // An XML declaration is allowed only at the very start of a document, so it has to go before
    // the reply is put inside retornoCCe.
    if (ret.startsWith(QLatin1String("<?xml"))) ret = ret.mid(ret.indexOf(QLatin1String("?>")) + 2).trimmed();
    return QStringLiteral("<retornoCCe>") + ret + QStringLiteral("</retornoCCe>");
}

void TspdNFe::ExportarCCe(const QString& aXmlCCe, const QString& aArquivoPdf)
{
    // Runs before the XML is read. leCarta then throws for anything that is not a correction
    // letter, so exportarPdf is reached only with a complete layout.
    verificarExportacao(QStringLiteral("PDF da CC-e"), 1, aArquivoPdf);
    exportarPdf(layout(leCarta(aXmlCCe)), QStringLiteral("PDF da CC-e"), aArquivoPdf);
}

}  // namespace platform::fiscal
