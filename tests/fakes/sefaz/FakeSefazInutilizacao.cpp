// The fake authority's voiding of number ranges (NFeInutilizacao4), with the rules the real
// service applies to a range: no number already authorised, no number already voided.

#include "fakes/sefaz/AssinaturaSefaz.h"
#include "fakes/sefaz/FakeSefazImpl.h"
#include "fakes/sefaz/ValidacaoLeiaute.h"

#include <QDate>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace fakes {
namespace {

const char* const kNs = "http://www.portalfiscal.inf.br/nfe";
const char* const kTipo = "application/soap+xml; charset=utf-8";

// A code set by the script and not listed here still gets an answer, with the bare "Rejeicao" as
// its text.
QByteArray motivo(int cStat)
{
    switch (cStat) {
    case 102: return "Inutilizacao de numero homologado";
    case 215: return "Rejeicao: Falha no schema XML";
    case 241: return "Rejeicao: Um numero da faixa ja foi utilizado";
    case 256: return "Rejeicao: Uma NF-e da faixa ja esta inutilizada na Base de dados da SEFAZ";
    case 297: return "Rejeicao: Assinatura difere do calculado";
    default: return "Rejeicao";
    }
}

}  // namespace

void FakeSefaz::Impl::registraInutilizacao()
{
    // The pattern accepts any path prefix, either case for the first four letters and an optional
    // .asmx. depois runs last because it works on the finished answer.
    http->Post(R"(.*/[Nn][Ff][Ee][Ii]nutilizacao4(\.asmx)?)", [this](const httplib::Request& req, httplib::Response& res) {
        inutilizacao(req, res);
        depois(req, res);
    });
}

// The request passes through schema, signature, scripted result and the range rules, in that
// order. cStat starts at 102 and the first check to fail replaces it, since the later ones act
// only while it is still 102.
void FakeSefaz::Impl::inutilizacao(const httplib::Request& req, httplib::Response& res)
{
    const Requisicao r = anota(req);
    const QByteArray pedido = mensagemSefaz(r.corpo, "inutNFe");
    if (!r.contentType.startsWith("application/soap+xml") || pedido.isEmpty()) {
        res.status = 500;
        res.set_content(falhaSefaz("Requisicao invalida"), kTipo);
        return;
    }
    // Read before the schema check, so that a refusal can still echo tpAmb and cUF. Any of these
    // may be empty at this point.
    const QByteArray tpAmb = elementoSefaz(pedido, "tpAmb"), cUF = elementoSefaz(pedido, "cUF");
    const QByteArray ano = elementoSefaz(pedido, "ano"), cnpj = elementoSefaz(pedido, "CNPJ");
    const QByteArray mod = elementoSefaz(pedido, "mod"), serie = elementoSefaz(pedido, "serie");
    const QByteArray ini = elementoSefaz(pedido, "nNFIni"), fin = elementoSefaz(pedido, "nNFFin");
    int cStat = 102;
    if (!errosDoLeiaute(pedido, "inutNFe_v4.00.xsd").isEmpty()) {
        cStat = 215;
    } else {
        // The message is parsed by itself, outside the SOAP envelope, and its root is the parent
        // that holds both infInut and the Signature. xmlFreeDoc accepts the null left by a failed
        // parse.
        xmlDocPtr doc = xmlReadMemory(pedido.constData(), int(pedido.size()), nullptr, nullptr, XML_PARSE_NONET);
        const QString assinatura = doc ? verificaAssinatura(doc, xmlDocGetRootElement(doc), "infInut")
                                       : QStringLiteral("ilegivel");
        xmlFreeDoc(doc);
        if (!assinatura.isEmpty()) {
            std::lock_guard<std::mutex> lock(mutex);
            ultimaRecusa = assinatura;
            cStat = 297;
        }
    }
    const long long inicio = ini.toLongLong(), fim = fin.toLongLong();
    QByteArray nProt;
    if (cStat == 102) {
        // One lock covers the checks, the numbering and the insertion, so two simultaneous
        // requests for overlapping ranges cannot both be granted.
        std::lock_guard<std::mutex> lock(mutex);
        // A scripted 102 does not force a grant: the range rules below still run and may turn it
        // into 241 or 256.
        if (resultadoInutilizacao != 0) cStat = resultadoInutilizacao;
        // The issuer, model and series of the keys this authority authorised.
        const QString prefixo = QString::fromUtf8(cnpj + mod + serie.rightJustified(3, '0'));
        // The map's key is CNPJ (14), model (2), series (3) and number (9), so the number starts
        // at position 19. Series "1" must be padded to "001" for the prefix to match.
        for (const auto& [numero, chave] : autorizadas) {
            const long long n = numero.mid(19, 9).toLongLong();
            if (cStat == 102 && numero.startsWith(prefixo) && n >= inicio && n <= fim) cStat = 241;
        }
        // Two ranges overlap when each starts no later than the other ends. With 10 to 20 voided,
        // a request for 20 to 25 gets 256, while 21 to 25 passes.
        for (const Faixa& f : inutilizadas)
            if (cStat == 102 && f.cnpj == QString::fromUtf8(cnpj) && f.modelo == QString::fromUtf8(mod) &&
                f.serie == serie.toInt() && f.inicio <= fim && inicio <= f.fim)
                cStat = 256;
        if (cStat == 102) {
            // State, "3", two-digit year and a ten-digit count: state 35, year 25 and an empty
            // list give 353250000000001. The count follows the list's size, so it advances only
            // when a range is stored.
            nProt = cUF + "3" + QByteArray::number(QDate::currentDate().year() % 100) +
                    QByteArray::number(qlonglong(inutilizadas.size() + 1)).rightJustified(10, '0');
            inutilizadas.push_back(Faixa{QString::fromUtf8(cnpj), QString::fromUtf8(mod), serie.toInt(), inicio, fim,
                                         QString::fromUtf8(nProt)});
        }
    }
    // The Id is present only with a protocol. A request without tpAmb or cUF is answered with 2
    // and 35, which keeps those elements filled.
    QByteArray inf = "<infInut" + (nProt.isEmpty() ? QByteArray() : " Id=\"ID" + nProt + "\"") + "><tpAmb>" +
                     (tpAmb.isEmpty() ? "2" : tpAmb) + "</tpAmb><verAplic>SEFAZ-SIMULADA-1.0</verAplic><cStat>" +
                     QByteArray::number(cStat) + "</cStat><xMotivo>" + motivo(cStat) + "</xMotivo><cUF>" +
                     (cUF.isEmpty() ? "35" : cUF) + "</cUF>";
    if (cStat == 102)
        inf += "<ano>" + ano + "</ano><CNPJ>" + cnpj + "</CNPJ><mod>" + mod + "</mod><serie>" + serie + "</serie><nNFIni>" +
               ini + "</nNFIni><nNFFin>" + fin + "</nNFFin>";
    inf += "<dhRecbto>" + agoraSefaz() + "</dhRecbto>" + (nProt.isEmpty() ? QByteArray() : "<nProt>" + nProt + "</nProt>") +
           "</infInut>";
    QByteArray ret = "<retInutNFe xmlns=\"" + QByteArray(kNs) + "\" versao=\"4.00\">" + inf + "</retInutNFe>";
    // Signed once the text is complete, because a later change inside the signed element would
    // break the digest. Refusals leave unsigned.
    if (!nProt.isEmpty()) ret = assinaSefaz(ret, servidor.get(), chaveServidor.get());
    res.set_content(envelopeSefaz("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4\">" +
                                  ret.toStdString() + "</nfeResultMsg>"),
                    kTipo);
}

QString FakeSefaz::urlInutilizacao() const
{
    return QStringLiteral("https://127.0.0.1:%1/ws/NFeInutilizacao4.asmx").arg(porta());
}

void FakeSefaz::setResultadoInutilizacao(int cStat)
{
    // The code stays in force for later requests until it is set again; 0 gives the decision back
    // to the range rules.
    std::lock_guard<std::mutex> lock(d->mutex);
    d->resultadoInutilizacao = cStat;
}

std::vector<FakeSefaz::FaixaInutilizada> FakeSefaz::inutilizadas() const
{
    // Returns a copy made under the lock, which the test can read while the server goes on
    // voiding. The issuer and model are left out.
    std::lock_guard<std::mutex> lock(d->mutex);
    std::vector<FaixaInutilizada> r;
    for (const Impl::Faixa& f : d->inutilizadas) r.push_back(FaixaInutilizada{f.serie, f.inicio, f.fim, f.nProt});
    return r;
}

}  // namespace fakes
