/*
 * Carries a document around the engine's call: the component's settings go into the engine, the
 * service's address comes out of a table, and the signed XML becomes a compressed message. What
 * ties sending to reply is the copy of the signed XML, held in the caller's `enviados` map by
 * access key and on disk under a name built from the key. The sending writes both before it
 * returns the message. The reply's handling passes the map, the folder and the same name parts to
 * GravarProc, so both steps need the same folder and family suffix.
 */
#include "platform/fiscal/RecepcaoSincrona.h"

#include "platform/fiscal/ArquivoProc.h"
#include "platform/fiscal/LeituraXml.h"
#include "platform/fiscal/ServidoresNFe.h"
#include "platform/fiscal/TextoOriginalXml.h"

#include <QDir>
#include <QSaveFile>

#include <libxml/tree.h>
#include <zlib.h>

namespace platform::fiscal {

namespace {

QByteArray gzip(const QByteArray& dados, const char* documento)
{
    const QString erro = QStringLiteral("Não foi possível compactar o %1.").arg(QString::fromLatin1(documento));
    z_stream z{};
    // 15 + 16: a gzip stream, as the reception takes it.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw EFiscal(erro);
    // deflate gets a single call with Z_FINISH, so the buffer must hold the whole stream at once.
    // deflateBound, asked after deflateInit2, gives the largest size for these settings; any
    // result but Z_STREAM_END means an incomplete stream and raises.
    QByteArray r(qsizetype(deflateBound(&z, uLong(dados.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(r.data());
    z.avail_out = uInt(r.size());
    const int ok = deflate(&z, Z_FINISH);
    r.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    if (ok != Z_STREAM_END) throw EFiscal(erro);
    return r;
}

}  // namespace

TspdNFe& MotorDFe(std::unique_ptr<TspdNFe>& motor, const TspdComponente& c)
{
    // The engine is made once, but its settings are copied again on each call, so a property
    // changed on the component is in force at the next one.
    if (!motor) motor = std::make_unique<TspdNFe>();
    TspdNFe& m = *motor;
    m.CNPJ = c.CNPJ;
    m.UF = c.UF;
    m.CaminhoCertificado = c.CaminhoCertificado;
    m.SenhaCertificado = c.SenhaCertificado;
    m.CaBundle = c.CaBundle;
    m.TempoLimiteConexaoMs = c.TempoLimiteConexaoMs;
    m.TempoLimiteMs = c.TempoLimiteMs;
    m.TempoLimiteRespostaMs = c.TempoLimiteRespostaMs;
    m.SetModoOperacao(c.ModoOperacao());
    m.SetAmbiente(c.Ambiente());
    return m;
}

QString EnderecoDFe(const TspdComponente& c, const char* tabela, const QString& origem, const QString& servico)
{
    const TServidoresNFe t = c.ArquivoServidores.trimmed().isEmpty()
                                 ? TServidoresNFe::DoTexto(QString::fromUtf8(tabela), origem)
                                 : TServidoresNFe::DaConfiguracao(c.ArquivoServidores);
    return t.Endereco(c.UF, c.Ambiente(), c.ModoOperacao(), servico);
}

QByteArray MensagemSincrona(const TFamiliaDFe& f, const QString& aXML, const QString& pasta,
                            QHash<QString, QByteArray>& enviados)
{
    const QString doc = QString::fromLatin1(f.documento);
    const TXmlLido lido = LeXmlSeguro(aXML.toUtf8());
    xmlNodePtr raiz = lido.raiz();
    if (!EhElemento(raiz, f.raiz, f.ns))
        throw EFiscal(QStringLiteral("O XML a enviar não é um %1 (%2).").arg(doc, QString::fromLatin1(f.raiz)));
    xmlNodePtr inf = FilhoElemento(raiz, f.inf, f.ns);
    xmlChar* id = inf ? xmlGetProp(inf, BAD_CAST "Id") : nullptr;
    // An Id of "CTe" plus 44 characters has 47; mid(3) leaves the key. A missing inf element or Id
    // gives an empty text here, which the length check below refuses.
    const QString chave = QString::fromUtf8(reinterpret_cast<const char*>(id)).mid(f.prefixoId);
    xmlFree(id);
    bool assinado = false;
    for (xmlNodePtr c = raiz->children; c; c = c->next)
        assinado = assinado || (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST "Signature") == 0);
    if (chave.size() != 44) throw EFiscal(QStringLiteral("O %1 a enviar não tem chave de acesso.").arg(doc));
    if (!assinado) throw EFiscal(QStringLiteral("O %1 %2 não está assinado.").arg(doc, chave));
    xmlBufferPtr b = xmlBufferCreate();
    // Dumps the root alone, without indentation: new blanks inside the signed element would break
    // its digest. These bytes are the ones kept and sent, the XML declaration being put before
    // them only in the message.
    xmlNodeDump(b, lido.doc(), raiz, 0, 0);
    const QByteArray assinadoXml(reinterpret_cast<const char*>(xmlBufferContent(b)), int(xmlBufferLength(b)));
    xmlBufferFree(b);

    QDir().mkpath(pasta);
    // QSaveFile puts the file in place only at commit, so a failed write leaves no half copy. The
    // map is filled after that, and so never holds a document whose copy failed.
    QSaveFile arquivo(QDir(pasta).filePath(chave + QString::fromLatin1(f.sufixo) + QStringLiteral("-assinado.xml")));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(assinadoXml) != assinadoXml.size() || !arquivo.commit())
        throw EFiscal(QStringLiteral("Não foi possível guardar o %1 assinado %2 em %3; o %1 não foi enviado.")
                          .arg(doc, chave, pasta));
    enviados.insert(chave, assinadoXml);
    return gzip(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + assinadoXml, f.documento).toBase64();
}

QString GravarProcDaResposta(const TFamiliaDFe& f, const QByteArray& retorno, const QString& pasta,
                             QHash<QString, QByteArray>& enviados)
{
    const TXmlLido lido = LeXmlSeguro(retorno);
    xmlNodePtr raiz = lido.raiz();
    if (!EhElemento(raiz, f.retEnvio, f.ns) && !EhElemento(raiz, f.retConsulta, f.ns)) return {};
    // A reply without a protocol needs no check of its own: the null node passes through
    // FilhoElemento and TextoElemento as an empty text, and the conditions below return without an
    // error.
    xmlNodePtr prot = FilhoElemento(raiz, f.protocolo, f.ns);
    xmlNodePtr inf = FilhoElemento(prot, "infProt", f.ns);
    const QString chave = TextoElemento(FilhoElemento(inf, f.campoChave, f.ns));
    if (!ProtocoloFinal(TextoElemento(FilhoElemento(inf, "cStat", f.ns))) ||
        TextoElemento(FilhoElemento(inf, "nProt", f.ns)).isEmpty() || chave.size() != 44)
        return {};
    const QString sufixo = QString::fromLatin1(f.sufixo);
    if (GravarProc(enviados, pasta, chave, sufixo + QStringLiteral("-assinado"), sufixo, f.proc, f.ns,
                   TextoOriginal(retorno, lido.doc(), prot), f.versao) == ResultadoProc::FalhaGravacao)
        return QStringLiteral("Não foi possível gravar o XML do %1 %2 em %3.").arg(QString::fromLatin1(f.documento), chave, pasta);
    return {};
}

}  // namespace platform::fiscal
