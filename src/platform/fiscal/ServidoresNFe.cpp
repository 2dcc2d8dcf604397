/*
 * Turns a line-by-line text table into two hashes and answers address lookups from them. Each
 * table is built by DoTexto, whether its text is compiled in or read from a file. DaConfiguracao
 * picks between the two and keeps file tables in a process-wide cache behind a mutex. A lookup
 * takes two steps: state and mode give an authoriser, and the authoriser, environment and service
 * form the key of the address.
 */
#include "platform/fiscal/ServidoresNFe.h"

#include "platform/fiscal/CarimboArquivo.h"

#include <QFile>
#include <QRegularExpression>

#include <mutex>

namespace platform::fiscal {

// dados/servidores_nfe.txt, compiled in by the build.
extern const char* const kServidoresNFe;

namespace {

// Insertion and lookup both build their key here, so they ignore case alike: ("svrs", 2,
// "NfeStatusServico") gives "SVRS|2|NFESTATUSSERVICO".
QString chave(const QString& autorizador, int ambiente, const QString& servico)
{
    return autorizador.toUpper() + QLatin1Char('|') + QString::number(ambiente) + QLatin1Char('|') + servico.toUpper();
}

}  // namespace

const TServidoresNFe& TServidoresNFe::Padrao()
{
    // Parsed on the first call; C++ makes this initialisation thread-safe, and repeats it on the
    // next call if the parse throws.
    static const TServidoresNFe tabela = DoTexto(QString::fromUtf8(kServidoresNFe), QStringLiteral("servidores_nfe.txt"));
    return tabela;
}

TServidoresNFe TServidoresNFe::DoArquivo(const QString& Arquivo)
{
    QFile f(Arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EFiscal(QStringLiteral("Arquivo de servidores da NF-e não encontrado: %1").arg(Arquivo));
    return DoTexto(QString::fromUtf8(f.readAll()), Arquivo);
}

TServidoresNFe TServidoresNFe::DaConfiguracao(const QString& Arquivo)
{
    if (Arquivo.trimmed().isEmpty()) return Padrao();
    struct Lido {
        TCarimboArquivo carimbo;
        TServidoresNFe tabela;
    };
    static std::mutex guarda;
    static QHash<QString, Lido> lidos;
    // The stamp must be taken before the read. Taken afterwards, it could pair old content with
    // the changed file's stamp, and the cache would go on serving it.
    const TCarimboArquivo carimbo = TCarimboArquivo::De(Arquivo);
    {
        const std::lock_guard<std::mutex> l(guarda);
        const auto it = lidos.constFind(Arquivo);
        // A file that has since vanished is not served from the cache: it falls through to
        // DoArquivo, which raises the error.
        if (carimbo.existe && it != lidos.constEnd() && it->carimbo == carimbo) return it->tabela;
    }
    // Read outside the lock; a file changed while it was read is read again next time.
    TServidoresNFe tabela = DoArquivo(Arquivo);
    const std::lock_guard<std::mutex> l(guarda);
    lidos.insert(Arquivo, Lido{carimbo, tabela});
    return tabela;
}

TServidoresNFe TServidoresNFe::DoTexto(const QString& Texto, const QString& Origem)
{
    TServidoresNFe t;
    const QStringList linhas = Texto.split(QLatin1Char('\n'));
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    for (int i = 0; i < linhas.size(); ++i) {
        const QString linha = linhas[i].trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#'))) continue;
        const QStringList c = linha.split(brancos);
        const auto erro = [&] {
            return EFiscal(QStringLiteral("Linha %1 inválida em %2: %3").arg(i + 1).arg(Origem, linha));
        };
        if (c[0] == QLatin1String("uf") && c.size() == 3) {
            // A repeated state replaces the earlier line, as a repeated address key does below.
            t.autorizadores_.insert(c[1].toUpper(), c[2].toUpper());
        } else if (c[0] == QLatin1String("ws") && c.size() == 5) {
            bool ok = false;
            const int ambiente = c[2].toInt(&ok);
            // The environment must be the number 1 or 2, the same number Endereco puts in its key.
            if (!ok || (ambiente != 1 && ambiente != 2) || !c[4].startsWith(QLatin1String("https://"))) throw erro();
            t.enderecos_.insert(chave(c[1], ambiente, c[3]), c[4]);
        } else {
            throw erro();
        }
    }
    return t;
}

QString TServidoresNFe::Autorizador(const QString& UF, TModoOperacao Modo) const
{
    // The contingency modes are settled before the state is looked at, so an unknown or blank UF
    // raises no error in them.
    if (Modo == TModoOperacao::moSVCAN) return QStringLiteral("SVC-AN");
    if (Modo == TModoOperacao::moSVCRS) return QStringLiteral("SVC-RS");
    if (Modo == TModoOperacao::moSVCSP) return QStringLiteral("SVC-SP");
    const QString a = autorizadores_.value(UF.trimmed().toUpper());
    if (a.isEmpty()) throw EFiscal(QStringLiteral("UF sem autorizador de NF-e conhecido: \"%1\".").arg(UF));
    return a;
}

QString TServidoresNFe::Endereco(const QString& UF, TAmbiente Ambiente, TModoOperacao Modo, const QString& Servico) const
{
    const QString autorizador = Autorizador(UF, Modo);
    const int ambiente = static_cast<int>(Ambiente);
    const QString e = enderecos_.value(chave(autorizador, ambiente, Servico));
    if (e.isEmpty())
        throw EFiscal(QStringLiteral("Endereço do serviço %1 não encontrado (autorizador %2, ambiente %3).")
                          .arg(Servico, autorizador)
                          .arg(ambiente));
    return e;
}

}  // namespace platform::fiscal
