// The received document of the invoice list, the same on both managers: its stored XML saved
// where the user chooses, or its DANFE or DACTE, which the document-manager server renders,
// opened or printed on the server's printer.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Gerenciador_Impressao.h"

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace edoc_manager {

using impressao::agora;
using impressao::campo;

// Sets up the query and the save dialog that exportarXmlNotaDestinada relies on, so it has to run
// before the first export. It should run once: SQL.Add appends, and a second call would put the
// statement in the text twice.
void TF_eDoc_Gerenciador::criarNotaDestinada()
{
    Q_XMLMDeExportados.DatabaseName = QStringLiteral("Data_Base");
    Q_XMLMDeExportados.SQL.Add("SELECT M.CHAVE, M.ARQUIVO_ZIP_NOME, M.ARQUIVO_XML FROM NORVA_FIS.MDE_XMLNFE M");
    // A row whose XML is still null is left out here, so the export's single IsEmpty test covers
    // both a missing document and one stored without its content.
    Q_XMLMDeExportados.SQL.Add(" WHERE M.ARQUIVO_XML IS NOT NULL AND M.CHAVE = :chave");
    SalvarXMLDFe.Filter = QStringLiteral("Xml Files (.xml)|.xml");
}

// Works on the current row of Q_NotasDestinadas and on vTipo, which must be set before the call.
// The printer passed in reaches the server only for an NF-e in "Imprimir". Failures end as red log
// lines.
void TF_eDoc_Gerenciador::gerenciarNotaDestinada(const QString& impressora)
{
    using edoc_control::TClienteManager;
    RichProgresso->Clear();
    try {
        data::DataSet& r = Q_NotasDestinadas;
        const QString chave = campo(r, "CHAVE_ACESSO_NFE");
        // Export is decided before the species is looked at, because it needs only the stored row:
        // no request goes to the server, and a species other than NFE or CTE can still be
        // exported.
        if (vTipo == QLatin1String("Exportar")) {
            exportarXmlNotaDestinada(chave);
            return;
        }
        // Upper case lets "NFe" and "nfe" match alike. A species that is neither NFE nor CTE, an
        // empty one included, ends the call without a log line.
        const QString especie = campo(r, "ESPECIE").toUpper();
        const bool nfe = especie == QLatin1String("NFE");
        if (!nfe && especie != QLatin1String("CTE")) return;
        exibirLog(QStringLiteral("Buscando documento eletrônico..."), ui::clBlack);
        exibirLog((nfe ? QStringLiteral("Realizando download da NF-e ") : QStringLiteral("Realizando download da CT-e ")) +
                      campo(r, "NOTA_ENTRADA") + QStringLiteral(" ..."),
                  ui::clBlack);
        if (vTipo == QLatin1String("Visualizar")) {
            const QString endereco = getManager(
                nfe ? TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                                               {{QStringLiteral("ChaveNota"), chave},
                                                {QStringLiteral("url"), QStringLiteral("1")},
                                                {QStringLiteral("ModoImpressao"), QStringLiteral("PDF")}})
                    : TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/cte/imprime"),
                                               {{QStringLiteral("ChaveNota"), chave}, {QStringLiteral("url"), QStringLiteral("1")}}));
            // The server's failure arrives as text in the same reply that otherwise holds the
            // PDF's address, so it is tested first; without this an error message would be handed
            // to baixaPdf as an address.
            if (validaExceptionSemRetornarExcecao(endereco)) {
                exibirLog(endereco.trimmed(), ui::clRed);
                return;
            }
            const QString pdf = IdHTTP1.baixaPdf(endereco, chave, GetNomeDiretorioTemp());
            exibirLog(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), ui::clGreen);
            // The list holds a single PDF here; the resulting name is Danfe or Dactes followed by
            // agora() and the extension.
            U_NORVA::AbreArquivo(U_NORVA::JuntaArquivosPDF(
                {pdf}, (nfe ? QStringLiteral("Danfe") : QStringLiteral("Dactes")) + agora() + QStringLiteral(".pdf")));
        } else if (vTipo == QLatin1String("Imprimir")) {
            // The server prints a CT-e on its own printer.
            const QString resposta = getManager(
                nfe ? TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                                               {{QStringLiteral("ChaveNota"), chave},
                                                {QStringLiteral("Impressora"), impressora},
                                                {QStringLiteral("ModoImpressao"), QStringLiteral("Impressora")},
                                                {QStringLiteral("quantidade"), QStringLiteral("1")},
                                                {QStringLiteral("Url"), QStringLiteral("0")}})
                    : TClienteManager::caminho(QStringLiteral("/ManagerAPIWeb/cte/imprime"),
                                               {{QStringLiteral("ChaveNota"), chave},
                                                {QStringLiteral("Url"), QStringLiteral("2")},
                                                {QStringLiteral("Impressora"), QString()},
                                                {QStringLiteral("ModoImpressao"), QStringLiteral("impressora")},
                                                {QStringLiteral("quantidade"), QStringLiteral("1")}}));
            // The reply is read only for an error: text that is not one counts as printed and
            // leads to the message box.
            if (validaExceptionSemRetornarExcecao(resposta)) {
                exibirLog(resposta.trimmed(), ui::clRed);
                return;
            }
            ui::MessageDlg(QStringLiteral("Documento impresso na impressora padrão!"), ui::MsgDlgType::Information, ui::mbOK);
        }
    } catch (const data::Abort&) {
        // Handlers are tried in order, so Abort is caught ahead of the general one and reaches the
        // caller instead of becoming a red line.
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

// Has four ends: a red line when no XML is stored, a silent return when the dialog is cancelled, a
// DataError for an unusable name or a failed write, and a green line once the file is on disk.
void TF_eDoc_Gerenciador::exportarXmlNotaDestinada(const QString& chave)
{
    // The query may still be open from an earlier export; it is closed and opened again so that
    // the row belongs to this key.
    Q_XMLMDeExportados.Close();
    Q_XMLMDeExportados.ParamByName(QStringLiteral("chave")).SetAsString(chave);
    Q_XMLMDeExportados.Open();
    if (Q_XMLMDeExportados.IsEmpty()) {
        exibirLog(QStringLiteral("Documento eletrônico ainda não disponibilizado pela Sefaz..."), ui::clRed);
        return;
    }
    // The proposed name comes from the stored row: a bare file name, so the file lands in
    // the folder the user picks.
    QString nome = campo(Q_XMLMDeExportados, "ARQUIVO_ZIP_NOME");
    // A row without a stored name falls back to the access key.
    if (nome.isEmpty()) nome = chave;
    static const QRegularExpression fora(QStringLiteral("[/\\\\:\\x00-\\x1f]"));
    // Slash, backslash, colon and control characters are refused, so "a/b" or "C:x" throws while
    // "nota.1" passes. "." and ".." contain none of these characters and need their own test.
    if (nome == QLatin1String(".") || nome == QLatin1String("..") || nome.contains(fora))
        throw data::DataError(QStringLiteral("Nome de arquivo inválido para o documento eletrônico: ") + nome);
    SalvarXMLDFe.FileName = nome + QStringLiteral(".xml");
    QString arquivo;
    if (!ui::dialogs().SaveFile(SalvarXMLDFe, arquivo) || arquivo.isEmpty()) return;
    const QByteArray xml = Q_XMLMDeExportados.FieldByName(QStringLiteral("ARQUIVO_XML")).AsBytes();
    // QSaveFile writes to a temporary file and puts it in place only at commit, so a failed write
    // leaves an existing file of that name as it was.
    QSaveFile f(arquivo);
    // The order matters: commit is reached only when the file opened and the whole content was
    // written; a short write stops before it.
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size() || !f.commit())
        throw data::DataError(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
    exibirLog(QStringLiteral("Documento eletrônico salvo na pasta selecionada..."), ui::clGreen);
}

}  // namespace edoc_manager
