/*
 * Walks the XML of a request and undoes the gzip a message may come in. dadosSoap is the way in:
 * it parses the SOAP envelope, steps to the first element of Body and gives that element's text,
 * or its first child dumped as bytes. The lookups accept a null node and answer null or empty, so
 * they can be nested without a check between them.
 */
#include "fakes/sefaz/FakeSefazXml.h"

#include <libxml/parser.h>
#include <zlib.h>

namespace fakes::xml {

Doc::Doc(const QByteArray& xml)
    : p(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING))
{
}

Doc::~Doc() { xmlFreeDoc(p); }

bool eh(xmlNodePtr n, const char* nome, const char* ns)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST nome) == 0 && n->ns &&
           xmlStrcmp(n->ns->href, BAD_CAST ns) == 0;
}

xmlNodePtr filho(xmlNodePtr pai, const char* nome, const char* ns)
{
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (eh(c, nome, ns)) return c;
    return nullptr;
}

xmlNodePtr primeiro(xmlNodePtr pai)
{
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

QByteArray texto(xmlNodePtr n)
{
    if (!n) return {};
    xmlChar* t = xmlNodeGetContent(n);
    const QByteArray r = QByteArray(reinterpret_cast<const char*>(t)).trimmed();
    xmlFree(t);
    return r;
}

QByteArray atributo(xmlNodePtr n, const char* nome)
{
    xmlChar* v = n ? xmlGetProp(n, BAD_CAST nome) : nullptr;
    const QByteArray r(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return r;
}

QByteArray despejo(xmlDocPtr doc, xmlNodePtr n)
{
    xmlBufferPtr b = xmlBufferCreate();
    xmlNodeDump(b, doc, n, 0, 0);
    const QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(b)), int(xmlBufferLength(b)));
    xmlBufferFree(b);
    return r;
}

QByteArray dadosSoap(const QByteArray& corpo, const char* nomeDados, bool elemento)
{
    const char* soap = "http://www.w3.org/2003/05/soap-envelope";
    // The tree is freed when env goes out of scope, so the result has to be a copy of the bytes
    // and not a node.
    Doc env(corpo);
    xmlNodePtr raiz = env.raiz();
    if (!eh(raiz, "Envelope", soap)) return {};
    xmlNodePtr msg = primeiro(filho(raiz, "Body", soap));
    if (!msg || xmlStrcmp(msg->name, BAD_CAST nomeDados) != 0) return {};
    if (!elemento) return texto(msg);
    xmlNodePtr m = primeiro(msg);
    return m ? despejo(env.p, m) : QByteArray();
}

QByteArray gunzip(const QByteArray& z)
{
    z_stream s{};
    // Adding 16 to the window bits makes zlib accept a gzip header and no other.
    if (inflateInit2(&s, 15 + 16) != Z_OK) return {};
    QByteArray r;
    char buf[16384];
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.constData()));
    s.avail_in = uInt(z.size());
    int ok = Z_OK;
    while (ok == Z_OK) {
        s.next_out = reinterpret_cast<Bytef*>(buf);
        s.avail_out = sizeof buf;
        ok = inflate(&s, Z_NO_FLUSH);
        r.append(buf, qsizetype(sizeof buf - s.avail_out));
        // Past 8 MiB the result is dropped even if the stream has just ended. A truncated stream
        // leaves the loop without Z_STREAM_END and gives empty too.
        if (r.size() > (8 << 20)) ok = Z_DATA_ERROR;
    }
    inflateEnd(&s);
    return ok == Z_STREAM_END ? r : QByteArray();
}

int digitoChave(const QByteArray& chave43)
{
    // Weights run from the last digit backwards, 2 to 9 and then from 2 again. Forty-two zeros and
    // a final 1 sum to 2, digit 9; a final 6 sums to 12, remainder 1, digit 0. The caller must
    // pass at least 43 digits.
    int soma = 0, peso = 2;
    for (int i = 42; i >= 0; --i) {
        soma += (chave43[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    return soma % 11 < 2 ? 0 : 11 - soma % 11;
}

}  // namespace fakes::xml
