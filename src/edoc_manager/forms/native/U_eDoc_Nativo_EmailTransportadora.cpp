// What the in-process form attaches to a carrier's notification: the XML and DANFE of the
// part's notes that are in the selection, written in the private folder (removed afterwards
// by the caller).

#include "U_eDoc_Nativo.h"

#include "framework/U_Notify.h"
#include "platform/files/PastaTrabalho.h"

#include <QDir>

namespace edoc_manager {

// Returns two attachments, XML then PDF, for each key found in the selection. No exception is
// caught here, so a failed write or export reaches the caller and no list is returned.
std::vector<std::shared_ptr<framework::TAnexo>> TF_eDoc_Nativo::anexosTransportadora(data::Query& selecao,
                                                                                     const QStringList& chaves,
                                                                                     QStringList& arquivos)
{
    std::vector<std::shared_ptr<framework::TAnexo>> lista;
    for (const QString& chave : chaves) {
        // Locate also moves the selection's cursor to the note, and ARQUIVO_NFE is read from that
        // row below. The cursor is not put back afterwards.
        if (chave.isEmpty() || !selecao.Locate(QStringLiteral("CHAVE_ACESSO"), {data::Value(chave)})) continue;
        const QString pasta = platform::files::PastaTrabalho();
        const QString xml = edoc_control::arquivoDaChave(chave, QStringLiteral(".xml"), pasta);
        const QString pdf = edoc_control::arquivoDaChave(chave, QStringLiteral(".pdf"), pasta);
        // Both paths are handed over before anything is written, so the caller can still remove
        // the files if the export throws halfway.
        arquivos << xml << pdf;
        const QByteArray conteudo = selecao.FieldByName(QStringLiteral("ARQUIVO_NFE")).AsString().toUtf8();
        platform::files::GravaArquivo(xml, conteudo);
        if (Caminho_RTM.isEmpty()) Caminho_RTM = QDir(spdNFe().DiretorioTemplates).filePath(QStringLiteral("Danfe/retrato.rtm"));
        spdNFe().ExportarDanfe(QStringLiteral("1"), QString::fromUtf8(conteudo), 0, pdf, 1, Caminho_RTM);
        platform::files::ProtegeArquivo(pdf);
        // The name shown on the attachment is built from the key and extension, apart from the
        // path on disk.
        for (const auto& [arquivo, extensao] : {std::pair{xml, ".xml"}, std::pair{pdf, ".pdf"}}) {
            auto a = std::make_shared<framework::TAnexo>();
            a->nomeArquivo = chave + QLatin1String(extensao);
            a->caminhoArquivo = arquivo;
            lista.push_back(std::move(a));
        }
    }
    return lista;
}

}  // namespace edoc_manager
