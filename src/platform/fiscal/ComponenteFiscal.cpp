#include "platform/fiscal/ComponenteFiscal.h"

#include <QFileInfo>
#include <QSettings>

#include <array>
#include <utility>

namespace platform::fiscal {
namespace {

const std::array<std::pair<TModoOperacao, const char*>, 6> kModos = {{
    {TModoOperacao::moNormal, "Normal"},
    {TModoOperacao::moFSDA, "FS-DA"},
    {TModoOperacao::moSCAN, "SCAN"},
    {TModoOperacao::moEPEC, "EPEC"},
    {TModoOperacao::moSVCAN, "SVC-AN"},
    {TModoOperacao::moSVCRS, "SVC-RS"},
}};

}  // namespace

QString NomeModoOperacao(TModoOperacao m)
{
    for (const auto& [modo, nome] : kModos)
        if (modo == m) return QString::fromLatin1(nome);
    return {};
}

TModoOperacao ModoOperacaoDoNome(const QString& nome)
{
    for (const auto& [modo, n] : kModos)
        if (nome.trimmed().compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return modo;
    throw EFiscal(QStringLiteral("Modo de operação desconhecido: %1").arg(nome));
}

void TspdComponente::LoadConfig(const QString& Arquivo)
{
    const QFileInfo info(Arquivo);
    if (!info.exists() || !info.isFile())
        throw EFiscal(QStringLiteral("Arquivo de configuração não encontrado: %1").arg(Arquivo));
    if (!info.isReadable())
        throw EFiscal(QStringLiteral("Não foi possível ler o arquivo de configuração: %1").arg(Arquivo));
    QSettings ini(Arquivo, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw EFiscal(QStringLiteral("Arquivo de configuração inválido: %1").arg(Arquivo));
    ini.beginGroup(Secao());

    // Everything is read and checked before anything changes.
    TAmbiente ambiente = ambiente_;
    if (ini.contains(QStringLiteral("Ambiente"))) {
        const QString v = ini.value(QStringLiteral("Ambiente")).toString().trimmed();
        if (v == QLatin1String("1")) ambiente = TAmbiente::akProducao;
        else if (v == QLatin1String("2")) ambiente = TAmbiente::akHomologacao;
        else throw EFiscal(QStringLiteral("Ambiente inválido em %1: %2").arg(Arquivo, v));
    }
    TModoOperacao modo = modo_;
    if (ini.contains(QStringLiteral("ModoOperacao"))) {
        try {
            modo = ModoOperacaoDoNome(ini.value(QStringLiteral("ModoOperacao")).toString());
        } catch (const EFiscal& e) {
            throw EFiscal(QStringLiteral("%1 (%2)").arg(e.message(), Arquivo));
        }
    }
    ambiente_ = ambiente;
    modo_ = modo;
    DiretorioTemplates = ini.value(QStringLiteral("DiretorioTemplates"), DiretorioTemplates).toString();
    DiretorioXml = ini.value(QStringLiteral("DiretorioXml"), DiretorioXml).toString();
}

QDateTime TspdComponente::VencimentoCertificado() const
{
    return LerCertificado(CaminhoCertificado, SenhaCertificado).Vencimento;
}

TCertificado TspdComponente::CarregarCertificado(const QDateTime& agora) const
{
    TCertificado c = LerCertificado(CaminhoCertificado, SenhaCertificado);
    if (c.Vencido(agora))
        throw EFiscal(QStringLiteral("Certificado digital vencido em %1.")
                          .arg(c.Vencimento.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
    return c;
}

}  // namespace platform::fiscal
