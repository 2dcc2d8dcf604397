// What the CT-e and the MDF-e sends share: each document goes on its own to a synchronous
// reception, its final XML is the file the component wrote (its situation query is the
// resolve, U_eDoc_TransporteNativo.cpp), and every reply ends in one outcome line.

#include "U_eDoc_Nativo.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"

#include <QDir>
#include <QRegularExpression>

namespace edoc_manager {

using edoc_control::TRetornoManager;

QStringList TF_eDoc_Nativo::arquivoXmlDFe(const QString& pasta, const QString& chave, const QString& sufixo)
{
    if (chave.trimmed().isEmpty()) return {};
    // Only a regular file of this user, not a link planted there.
    const auto xml = platform::files::LeArquivo(QDir(pasta).filePath(chave.trimmed() + sufixo + QStringLiteral(".xml")));
    if (!xml) return {};
    static const QRegularExpression quebra(QStringLiteral("\r?\n"));
    return QString::fromUtf8(*xml).split(quebra, Qt::SkipEmptyParts);
}

TRetornoManager TF_eDoc_Nativo::lerConsultaDFe(const QString& resposta, const QString& chave)
{
    TRetornoManager lido;
    try {
        lido = edoc_control::LeRetornoConsulta(resposta);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception&) {
        lido = TRetornoManager();
        if (resposta.contains(QLatin1String("cStat"))) {
            lido.situacao = edoc_control::ExtraiValorTag(resposta, QStringLiteral("<cStat"), QStringLiteral("</cStat"));
            lido.protocolo = edoc_control::ExtraiValorTag(resposta, QStringLiteral("<nProt"), QStringLiteral("</nProt"));
            lido.descricaoSituacao =
                edoc_control::ExtraiValorTag(resposta, QStringLiteral("<xMotivo"), QStringLiteral("</xMotivo"));
        }
    }
    // A rejection names no key of its own: the document's is kept.
    if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = chave;
    return lido;
}

}  // namespace edoc_manager
