// The CT-e 4.00 services: conversion and signature of one CT-e, its synchronous reception
// (CTeRecepcaoSincV4, the XML gzip-compressed and Base64 in cteDadosMsg), its protocol query
// (CTeConsultaV4) and the service status (CTeStatusServicoV4), over the NF-e's engine (the
// certificate, the signer and the SOAP 1.2 transport over mutual TLS), and the cteProc file of
// each CT-e that reached a final protocol.

#include "platform/files/PastaTrabalho.h"
#include "platform/fiscal/ArquivoProc.h"
#include "platform/fiscal/AssinaturaNFe.h"
#include "platform/fiscal/ComponenteFiscal.h"
#include "platform/fiscal/LeiauteCTe.h"
#include "platform/fiscal/ServidoresNFe.h"
#include "platform/fiscal/LeituraXml.h"
#include "platform/fiscal/TextoOriginalXml.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

namespace platform::fiscal {

extern const char* const kServidoresCTe;

namespace {

const char* const kWsdlRecepcaoSinc = "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4";
const char* const kWsdlConsulta = "http://www.portalfiscal.inf.br/cte/wsdl/CTeConsultaV4";
const char* const kWsdlStatus = "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4";
const char* const kWsdlEvento = "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4";

// One eventoCTe on its own, no batch; its Id carries the sequence in two digits.
const TspdNFe::TLeiauteEvento kLeiauteEventoCTe{
    kNsCTe, "4.00", "eventoCTe", nullptr, "chCTe", 2, 99, nullptr, "versaoEvento", "retEventoCTe", "procEventoCTe"};

// Texts this engine built, or replies the transport has already read with its refusals.
struct Doc {
    TXmlLido lido;
    explicit Doc(const QByteArray& xml) : lido(LeXmlSeguro(xml)) {}
    xmlDocPtr doc() const { return lido.doc(); }
    xmlNodePtr raiz() const { return lido.raiz(); }
};

bool eh(xmlNodePtr n, const char* nome) { return EhElemento(n, nome, kNsCTe); }
xmlNodePtr filho(xmlNodePtr pai, const char* nome) { return FilhoElemento(pai, nome, kNsCTe); }
QString texto(xmlNodePtr n) { return TextoElemento(n); }

QByteArray gzip(const QByteArray& dados)
{
    z_stream z{};
    // 15 + 16: a gzip stream, as the reception takes it.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EFiscal(QStringLiteral("Não foi possível compactar o CT-e."));
    QByteArray r(qsizetype(deflateBound(&z, uLong(dados.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(r.data());
    z.avail_out = uInt(r.size());
    const int ok = deflate(&z, Z_FINISH);
    r.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    if (ok != Z_STREAM_END) throw EFiscal(QStringLiteral("Não foi possível compactar o CT-e."));
    return r;
}



}  // namespace

TspdCTe::TspdCTe() = default;
TspdCTe::~TspdCTe() = default;

TspdNFe& TspdCTe::motor()
{
    if (!motor_) motor_ = std::make_unique<TspdNFe>();
    TspdNFe& m = *motor_;
    m.CNPJ = CNPJ;
    m.UF = UF;
    m.CaminhoCertificado = CaminhoCertificado;
    m.SenhaCertificado = SenhaCertificado;
    m.CaBundle = CaBundle;
    m.TempoLimiteConexaoMs = TempoLimiteConexaoMs;
    m.TempoLimiteMs = TempoLimiteMs;
    m.SetModoOperacao(ModoOperacao());
    m.SetAmbiente(Ambiente());
    return m;
}

QString TspdCTe::chamar(const QString& servico, const char* wsdl, const char* operacao, const QByteArray& mensagem)
{
    const TServidoresNFe tabela = ArquivoServidores.trimmed().isEmpty()
                                      ? TServidoresNFe::DoTexto(QString::fromUtf8(kServidoresCTe), QStringLiteral("servidores_cte.txt"))
                                      : TServidoresNFe::DaConfiguracao(ArquivoServidores);
    const QString url = tabela.Endereco(UF, Ambiente(), ModoOperacao(), servico);
    return motor().chamarServico(url, wsdl, operacao, mensagem, QByteArrayLiteral("cteDadosMsg"));
}

QString TspdCTe::DiretorioXmlTomadorServico() const
{
    if (!DiretorioXml.trimmed().isEmpty()) return DiretorioXml;
    return platform::files::SubpastaTrabalho(QStringLiteral("CTe/XmlTomador"));
}

QString TspdCTe::GerarXMLporTX2(const QString& aTx2) { return QString::fromUtf8(ConverterTx2CTeParaXml(aTx2)); }

QString TspdCTe::AssinarCT(const QString& aXML)
{
    return QString::fromUtf8(motor().assinador().AssinarElemento(aXML.toUtf8(), "infCte", kNsCTe));
}

QString TspdCTe::EnviarCTSincrono(const QString& aXML)
{
    const Doc doc(aXML.toUtf8());
    xmlNodePtr cte = doc.raiz();
    if (!eh(cte, "CTe")) throw EFiscal(QStringLiteral("O XML a enviar não é um CT-e (CTe)."));
    xmlNodePtr inf = filho(cte, "infCte");
    xmlChar* id = inf ? xmlGetProp(inf, BAD_CAST "Id") : nullptr;
    const QString chave = QString::fromUtf8(reinterpret_cast<const char*>(id)).mid(3);
    xmlFree(id);
    bool assinado = false;
    for (xmlNodePtr c = cte->children; c; c = c->next)
        assinado = assinado || (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST "Signature") == 0);
    if (chave.size() != 44) throw EFiscal(QStringLiteral("O CT-e a enviar não tem chave de acesso."));
    if (!assinado) throw EFiscal(QStringLiteral("O CT-e %1 não está assinado.").arg(chave));
    xmlBufferPtr b = xmlBufferCreate();
    xmlNodeDump(b, doc.doc(), cte, 0, 0);
    const QByteArray assinadoXml(reinterpret_cast<const char*>(xmlBufferContent(b)), int(xmlBufferLength(b)));
    xmlBufferFree(b);

    // Kept before the call, also on disk: a reply lost on the way leaves the cteProc to be
    // built from what the query answers later.
    const QString pasta = DiretorioXmlTomadorServico();
    QDir().mkpath(pasta);
    QSaveFile f(QDir(pasta).filePath(chave + QStringLiteral("-cte-assinado.xml")));
    if (!f.open(QIODevice::WriteOnly) || f.write(assinadoXml) != assinadoXml.size() || !f.commit())
        throw EFiscal(QStringLiteral("Não foi possível guardar o CT-e assinado %1 em %2; o CT-e não foi enviado.").arg(chave, pasta));
    enviados_.insert(chave, assinadoXml);
    erroXml_.clear();
    const QByteArray mensagem = gzip(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + assinadoXml).toBase64();
    const QString resposta = chamar(QStringLiteral("CTeRecepcaoSinc"), kWsdlRecepcaoSinc, "cteRecepcao", mensagem);
    gravarCteProc(resposta.toUtf8());
    return resposta;
}

QString TspdCTe::ConsultarCT(const QString& aChave)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]{44}$"));
    const QString chave = aChave.trimmed();
    if (!forma.match(chave).hasMatch()) throw EFiscal(QStringLiteral("Chave de acesso inválida: \"%1\".").arg(aChave));
    const QByteArray mensagem = QByteArray("<consSitCTe xmlns=\"") + kNsCTe + "\" versao=\"4.00\"><tpAmb>" +
                                QByteArray::number(static_cast<int>(Ambiente())) +
                                "</tpAmb><xServ>CONSULTAR</xServ><chCTe>" + chave.toLatin1() + "</chCTe></consSitCTe>";
    erroXml_.clear();
    const QString resposta = chamar(QStringLiteral("CTeConsulta"), kWsdlConsulta, "cteConsultaCT", mensagem);
    gravarCteProc(resposta.toUtf8());
    return resposta;
}

QString TspdCTe::StatusDoServico()
{
    const QByteArray mensagem = QByteArray("<consStatServCTe xmlns=\"") + kNsCTe + "\" versao=\"4.00\"><tpAmb>" +
                                QByteArray::number(static_cast<int>(Ambiente())) +
                                "</tpAmb><cUF>" + QByteArray::number(CodigoUF(UF)) +
                                "</cUF><xServ>STATUS</xServ></consStatServCTe>";
    return chamar(QStringLiteral("CTeStatusServico"), kWsdlStatus, "cteStatusServicoCT", mensagem);
}

QString TspdCTe::CancelarCTEvento(const QString& aChave, const QString& aNumProtocolo, const QString& aSequenciaEvento,
                                  const QString& aDataHoraEvento, const QString& aJustificativa)
{
    static const QRegularExpression protocolo(QStringLiteral("^[0-9]{15}$"));
    if (!protocolo.match(aNumProtocolo.trimmed()).hasMatch())
        throw EFiscal(QStringLiteral("Protocolo de autorização inválido: \"%1\".").arg(aNumProtocolo));
    // The layout takes no line break and no leading or trailing blank.
    const QString justificativa = aJustificativa.simplified();
    if (justificativa.size() < 15 || justificativa.size() > 255)
        throw EFiscal(QStringLiteral("A justificativa do cancelamento deve ter de 15 a 255 caracteres."));
    bool ok = false;
    TspdNFe::TEventoNFe e;
    e.nSeqEvento = aSequenciaEvento.trimmed().toInt(&ok);
    if (!ok) throw EFiscal(QStringLiteral("Sequência do evento inválida: \"%1\".").arg(aSequenciaEvento));
    e.chNFe = aChave.trimmed();
    e.tpEvento = QStringLiteral("110111");
    e.dhEvento = aDataHoraEvento;
    e.grupoDetEvento = QStringLiteral("evCancCTe");
    e.detEvento = {{QStringLiteral("descEvento"), QStringLiteral("Cancelamento")},
                   {QStringLiteral("nProt"), aNumProtocolo.trimmed()},
                   {QStringLiteral("xJust"), justificativa}};
    erroXml_.clear();
    const TspdNFe::TResultadoEvento r = motor().EnviarEvento(e, kLeiauteEventoCTe, [this](const QByteArray& mensagem) {
        return chamar(QStringLiteral("CTeRecepcaoEvento"), kWsdlEvento, "cteRecepcaoEvento", mensagem);
    });
    if (!r.procEventoNFe.isEmpty()) {
        const QString pasta = DiretorioXmlTomadorServico();
        QDir().mkpath(pasta);
        QSaveFile f(QDir(pasta).filePath(e.chNFe + QStringLiteral("-caneve.xml")));
        const QByteArray xml = r.procEventoNFe.toUtf8();
        if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size() || !f.commit())
            erroXml_ = QStringLiteral("Não foi possível gravar o XML do cancelamento do CT-e %1 em %2.").arg(e.chNFe, pasta);
    }
    return r.retEnvEvento;
}

void TspdCTe::gravarCteProc(const QByteArray& retorno)
{
    const Doc doc(retorno);
    xmlNodePtr raiz = doc.raiz();
    if (!eh(raiz, "retCTe") && !eh(raiz, "retConsSitCTe")) return;
    xmlNodePtr prot = filho(raiz, "protCTe");
    xmlNodePtr inf = filho(prot, "infProt");
    const QString chave = texto(filho(inf, "chCTe"));
    if (!ProtocoloFinal(texto(filho(inf, "cStat"))) || texto(filho(inf, "nProt")).isEmpty() || chave.size() != 44) return;
    const QString pasta = DiretorioXmlTomadorServico();
    if (GravarProc(enviados_, pasta, chave, QStringLiteral("-cte-assinado"), QStringLiteral("-cte"), "cteProc", kNsCTe,
                   TextoOriginal(retorno, doc.doc(), prot)) == ResultadoProc::FalhaGravacao)
        erroXml_ = QStringLiteral("Não foi possível gravar o XML do CT-e %1 em %2.").arg(chave, pasta);
}

}  // namespace platform::fiscal
