#pragma once
// What the auxiliary documents of the NF-e family share: reading the stored nfeProc, the
// Brazilian formats of numbers, documents and dates, and drawing on a report page.

#include "platform/report/PageModel.h"

#include <QString>

#include <libxml/tree.h>

#include <vector>

namespace platform::fiscal::auxiliar {

// An nfeProc of an authorised note (cStat 100 or 150) whose protocol is that of its NF-e;
// anything else raises EFiscal with the reason.
class XmlNFe {
public:
    explicit XmlNFe(const QString& xml);
    ~XmlNFe();
    XmlNFe(const XmlNFe&) = delete;
    XmlNFe& operator=(const XmlNFe&) = delete;

    const xmlNode* raiz = nullptr;   // nfeProc
    const xmlNode* inf = nullptr;    // NFe/infNFe
    const xmlNode* prot = nullptr;   // protNFe/infProt
    QString chave;

private:
    xmlDocPtr doc_ = nullptr;
};

const xmlNode* filho(const xmlNode* n, const char* nome);
std::vector<const xmlNode*> filhos(const xmlNode* n, const char* nome);
// The text of the element at a path of child names ("enderEmit/xLgr"); empty when absent.
QString texto(const xmlNode* n, const char* caminho);
// The first element child (the ICMS group is ICMS00, ICMS20, ICMSSN102...).
const xmlNode* primeiroElemento(const xmlNode* n);
// CNPJ, else CPF.
QString documento(const xmlNode* n);

// A decimal of the XML in Brazilian form with at least minDec and at most maxDec places; an
// absent value with the default places reads 0,00.
QString numero(const QString& v, int minDec = 2, int maxDec = 2);
QString docFormatado(const QString& cnpjOuCpf);
QString cep(const QString& c);
// Dates and times as written in the XML: the issuer's local time, not converted.
QString data(const QString& dataHoraXml);
QString hora(const QString& dataHoraXml);
// "000.001.234"
QString numeroNota(const QString& n);

platform::report::ReportFont fonte(double pt, bool negrito = false);

// The devices, with their failures raised as EFiscal naming the document ("DANFE") and the
// file or printer.
// The export's format (1: PDF) and file, checked before any layout.
void verificarExportacao(const QString& nome, int formato, const QString& arquivo);
void exportarPdf(const platform::report::Document& doc, const QString& nome, const QString& arquivo);
void imprimir(const platform::report::Document& doc, const QString& nome, const QString& impressora);
void visualizar(platform::report::Document doc);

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

private:
    platform::report::Page& p_;
};

}  // namespace platform::fiscal::auxiliar
