#pragma once
// What the auxiliary documents share (DANFE, DANFCE, DACTE, DAMDFE): reading the stored
// authorised XML, the Brazilian formats of numbers, documents and dates, and drawing on a
// report page: labelled fields, the logo, the bar code of the key and QR codes.

#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/report/PageModel.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVector>

#include <libxml/tree.h>

#include <vector>

namespace platform::fiscal::auxiliar {

// The element names of one kind of authorised document and how its messages name it.
struct TipoDocumento {
    const char* sigla;       // "NF-e"
    bool feminino;           // "a NF-e", "o CT-e"
    const char* processo;    // nfeProc
    const char* documento;   // NFe
    const char* inf;         // infNFe
    const char* supl;        // infNFeSupl
    const char* protocolo;   // protNFe
    const char* elementoChave;   // chNFe
    const char* prefixoId;   // the Id of inf is this prefix and the key
    bool aceita150;          // authorised out of time (cStat 150) counts as authorised
};
extern const TipoDocumento kNFe, kCTe, kCTeOS, kMDFe;

// The stored XML of an authorised document: the process element with the document and a
// protocol of authorisation (cStat 100, or 150 where the kind has it) for this document's
// key. Anything else raises EFiscal with the reason. Read without network access and without
// entity expansion: the XML comes from outside.
class XmlAutorizado {
public:
    XmlAutorizado(const QString& xml, const TipoDocumento& tipo);
    // One of several kinds, told by the process element; a root of none of them is refused
    // with the first kind's message.
    XmlAutorizado(const QString& xml, const std::vector<const TipoDocumento*>& tipos);
    ~XmlAutorizado();
    XmlAutorizado(const XmlAutorizado&) = delete;
    XmlAutorizado& operator=(const XmlAutorizado&) = delete;

    const xmlNode* raiz = nullptr;   // nfeProc, cteProc, mdfeProc
    const xmlNode* inf = nullptr;    // NFe/infNFe ...
    const xmlNode* supl = nullptr;   // NFe/infNFeSupl ..., may be absent
    const xmlNode* prot = nullptr;   // protNFe/infProt ...
    QString chave;
    const TipoDocumento* tipo = nullptr;

private:
    xmlDocPtr doc_ = nullptr;
};

class XmlNFe : public XmlAutorizado {
public:
    explicit XmlNFe(const QString& xml) : XmlAutorizado(xml, kNFe) {}
};

const xmlNode* filho(const xmlNode* n, const char* nome);
std::vector<const xmlNode*> filhos(const xmlNode* n, const char* nome);
// The text of the element at a path of child names ("enderEmit/xLgr"); empty when absent.
QString texto(const xmlNode* n, const char* caminho);
// The first element child (the ICMS group is ICMS00, ICMS20, ICMSSN102...).
const xmlNode* primeiroElemento(const xmlNode* n);
// The text of the element itself.
QString conteudo(const xmlNode* n);
// The text at the path of each child of that name, in order.
QStringList textos(const xmlNode* n, const char* nome, const char* caminho);
// CNPJ, else CPF.
QString documento(const xmlNode* n);

struct Endereco {
    QString lgr, nro, cpl, bairro, mun, uf, cep, fone, pais;
};
Endereco lerEndereco(const xmlNode* e);
// "Rua X, 12 Sala 3"
QString logradouro(const Endereco& e);

// A decimal of the XML in Brazilian form with at least minDec and at most maxDec places; an
// absent value with the default places reads 0,00.
QString numero(const QString& v, int minDec = 2, int maxDec = 2);
QString docFormatado(const QString& cnpjOuCpf);
QString cep(const QString& c);
// Dates and times of a printed document as written in its XML: the time in the zone the XML
// carries (the issuer's), as the screens show it too, whatever zone this machine runs in.
QString data(const QString& dataHoraXml);
QString hora(const QString& dataHoraXml);
// "14/12/2026 08:20:15"; a date alone stays a date.
QString dataHora(const QString& dataHoraXml);
// A state registration in its state's mask ("28.345.678-9" in MS, "110.042.490.114" in SP);
// one of another length, or not all digits ("ISENTO"), as it stands.
QString inscricaoEstadual(const QString& ie, const QString& uf);
// "000.001.234"
QString numeroNota(const QString& n);
// "(16) 3999-8800"
QString telefone(const QString& f);

platform::report::ReportFont fonte(double pt, bool negrito = false);

// A code of the layout and its name on the document; an unknown code is shown as it stands.
struct Nome { const char* codigo; const char* nome; };

template <std::size_t N>
QString nomeDe(const Nome (&tabela)[N], const QString& codigo)
{
    for (const Nome& n : tabela)
        if (codigo == QLatin1String(n.codigo)) return QString::fromUtf8(n.nome);
    return codigo;
}

// The kinds of navigation of the water modal, on the CT-e and on the MDF-e.
extern const Nome kNavegacoes[2];

// The issuer logo of the print settings; none configured gives a null image, a file that
// cannot be read raises EFiscal.
QImage carregarLogo(const TPrintSettings& settings);

// The devices, with their failures raised as EFiscal naming the document ("DANFE") and the
// file or printer.
// The export's format (1: PDF) and file, checked before any layout.
void verificarExportacao(const QString& nome, int formato, const QString& arquivo);
void exportarPdf(const platform::report::Document& doc, const QString& nome, const QString& arquivo);
void imprimir(const platform::report::Document& doc, const QString& nome, const QString& impressora);
void visualizar(platform::report::Document doc);

// Sets "1/3"-style sheet numbers (formato gets the sheet and the count) into the text item
// each page reserved for it: folhas[i] is its index on page i.
void numerarFolhas(platform::report::Document& doc, const std::vector<std::size_t>& folhas, const QString& formato);

class Pagina {
public:
    explicit Pagina(platform::report::Page& p) : p_(p) {}
    void retangulo(double x, double y, double w, double h, double pena = 0.2);
    // A filled black box without outline: a bar or a dark module.
    void barra(double x, double y, double w, double h);
    void linha(double x1, double y1, double x2, double y2, double w = 0.2, QColor c = Qt::black);
    // Text wrapped into the box; returns the index of the item on the page.
    std::size_t texto(double x, double y, double w, double h, const QString& s, const platform::report::ReportFont& f,
                      Qt::Alignment a = Qt::AlignLeft);
    platform::report::Page& page() { return p_; }

    // A labelled field: small caption in the corner, the value below; a value too wide for
    // one line is set smaller and wrapped rather than cut.
    void campo(double x, double y, double w, const QString& rotulo, const QString& valor,
               Qt::Alignment a = Qt::AlignLeft, double h = kAlturaCampo);
    // The image scaled into the box, centred.
    void imagem(const QRectF& caixa, const QImage& img);
    // The Code-128 of the digits across the box, with quiet zones of ten modules.
    void codigoBarras(const QRectF& caixa, const QVector<int>& barras);
    // The access key's block across w: its Code-128 in a box hBarras high, then the key in
    // groups of four in a labelled box of 8 mm, set smaller where it would not fit. Returns
    // the bottom of the block.
    double chaveDeAcesso(double x, double y, double w, double hBarras, const QString& chave, const QVector<int>& barras);
    // The QR code of the text in a square of side `lado` (quiet zone included) at x, y;
    // `sigla` names the document in the error.
    void qrCode(double x, double y, double lado, const QString& conteudo, const QString& sigla);

    // A row of labelled fields across w, each its share of the weights wide.
    struct Campo {
        QString rotulo, valor;
        double peso = 1;
        Qt::Alignment alinhamento = Qt::AlignLeft;
    };
    void campos(double x, double y, double w, const std::vector<Campo>& linha, double h = kAlturaCampo);
    // The height a field w wide needs to show the whole value (a long list wraps), at least
    // the usual one; and the same for a row of fields.
    static double alturaDoCampo(double w, const QString& valor);
    static double alturaDosCampos(double w, const std::vector<Campo>& linha);

    static constexpr double kAlturaCampo = 7.0;

private:
    platform::report::Page& p_;
};

// Text that may run over more than one page (long observations): wrapped once, then laid
// out a box at a time, each box taking the lines that fit and leaving the rest for the next.
class TextoCorrido {
public:
    TextoCorrido(const QString& texto, const platform::report::ReportFont& f, double largura);
    // The lines left that fit in h at x, y (at least one where any are left); returns the
    // height they take.
    double colocar(Pagina& p, double x, double y, double h);
    // Its title at y and a box of height h below it holding the lines that fit; the title
    // line says so when more follow. Returns the bottom of the box.
    double caixa(Pagina& p, double x, double y, double w, double h, const QString& titulo);
    // What is left, in a box under its title at y sized to it, down to limite at most;
    // nothing when not even one line fits there. Returns the bottom (y when nothing).
    double continuar(Pagina& p, double x, double y, double w, double limite, const QString& titulo);
    bool terminado() const { return proxima_ >= linhas_.size(); }
    // The height of every line left.
    double alturaRestante() const;
    double alturaDaLinha() const;

private:
    QStringList linhas_;
    qsizetype proxima_ = 0;
    platform::report::ReportFont f_;
    double largura_;
};

// What the layout of every A4 document starts from: the logo of the print settings, the bar
// code of its key, the pages and the text item of each page that takes its sheet number.
struct Montagem {
    Montagem(const QString& titulo, const QString& chave, const TPrintSettings& settings);

    QImage logo_;
    QVector<int> barras_;
    platform::report::Document doc_;
    std::vector<std::size_t> folhas_;
};

}  // namespace platform::fiscal::auxiliar
