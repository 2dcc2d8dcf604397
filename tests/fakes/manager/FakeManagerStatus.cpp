// The service status, the emission modes and the certificate expiry of the stand-in document
// server for NF-e, CT-e and MD-Fe: the status names the family's current mode, a mode change is
// accepted only for a mode the family has, and the certificate's expiry is answered only to
// the group and CNPJ that logged in.

#include "fakes/manager/FakeManagerServer.h"

namespace fakes::manager {

namespace {

Resposta texto(const QString& t) { return Resposta{200, t.toUtf8()}; }

// Matches the key in any letter case and ignores its value, so a bare "?GETVENCIMENTOCERTIFICADO"
// counts as present.
bool temChave(const Requisicao& r, const char* nome)
{
    for (const auto& k : r.consulta)
        if (k.first.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

void FakeManagerServer::vencimentoCertificado(const QString& data)
{
    std::lock_guard<std::mutex> l(m_);
    vencimentoCertificado_ = data;
}

// Takes m_ itself, and std::mutex is not recursive, so a caller must not already hold it. A family
// with no stored mode reads "Normal".
QString FakeManagerServer::modoFamilia(const QString& familia) const
{
    std::lock_guard<std::mutex> l(m_);
    return modosFamilia_.value(familia, QStringLiteral("Normal"));
}

// Gives nullopt for a request it does not answer. Although const, it stores a mode change, which
// is why modosFamilia_ and modoOperacao_ are mutable.
std::optional<Resposta> FakeManagerServer::enlatadaStatus(const Requisicao& r) const
{
    const QString d = delimitador_;
    const QString c = QString::fromUtf8(r.caminho);
    // Field 0 is the empty text before the first slash, so "/ManagerAPIWeb/nfe/status" gives
    // "nfe".
    const QString familia = c.section(QLatin1Char('/'), 2, 2);
    const auto excecao = [&](const QString& m) {
        return texto(QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManConfigException") + d + m);
    };
    if (r.metodo != "GET") return std::nullopt;
    // Stands before the family check below, so the expiry is answered for other families too, such
    // as nfse, which must also name its city.
    if (c.endsWith(QLatin1String("/modo")) && temChave(r, "GETVENCIMENTOCERTIFICADO")) {
        if (r.parametro(QStringLiteral("Grupo")) != login_.grupo || r.parametro(QStringLiteral("CNPJ")) != login_.cnpj)
            return excecao(QStringLiteral("Certificado nao cadastrado para o grupo e CNPJ informados"));
        if (familia == QLatin1String("nfse") && r.parametro(QStringLiteral("nomecidade")).isEmpty())
            return excecao(QStringLiteral("Cidade nao informada"));
        std::lock_guard<std::mutex> l(m_);
        return texto(vencimentoCertificado_);
    }
    if (familia != QLatin1String("cte") && familia != QLatin1String("mdfe") && familia != QLatin1String("nfe")) return std::nullopt;
    const bool nfe = familia == QLatin1String("nfe");
    if (c.endsWith(QLatin1String("/status"))) {
        // modoFamilia has released m_ by the time it returns, so the nfe branch can lock it again
        // without a deadlock. In that branch a stored mode wins and modoOperacao_ is the fallback.
        QString modo = modoFamilia(familia);
        if (nfe) {
            // The NF-e status names the server's mode of operation, as its configuration does.
            std::lock_guard<std::mutex> l(m_);
            modo = modosFamilia_.value(familia, modoOperacao_);
        }
        return texto(QStringLiteral("[Status]\r\nAMBIENTE=2 - Homologação|MODOATUAL=") + modo
                     + QStringLiteral("|SCAN=107|Serviço SVC em operação|NORMAL=107|Serviço em operação|\r\n"
                                      "[Estatística]\r\nEnviadas=0"));
    }
    // A getconfig request, or an nfe one without "Modo", falls through. A cte or mdfe request with
    // neither key does enter, reads an empty mode and is refused below.
    if (c.endsWith(QLatin1String("/modo")) && !temChave(r, "getconfig") && (!nfe || temChave(r, "Modo"))) {
        const QString modo = r.parametro(QStringLiteral("Modo"));
        const QStringList validos = familia == QLatin1String("cte")
                                        ? QStringList{QStringLiteral("Normal"), QStringLiteral("FSDA"), QStringLiteral("SVCRS"),
                                                      QStringLiteral("SVCSP")}
                                    : nfe ? QStringList{QStringLiteral("Normal"), QStringLiteral("FSDA"), QStringLiteral("SVCAN"),
                                                        QStringLiteral("SVCRS"), QStringLiteral("EPEC")}
                                          : QStringList{QStringLiteral("NORMAL"), QStringLiteral("CONTINGENCIA")};
        // The match is case-sensitive: mdfe takes "NORMAL" but not "Normal".
        if (!validos.contains(modo)) return excecao(QStringLiteral("Modo de operacao invalido: ") + modo);
        std::lock_guard<std::mutex> l(m_);
        modosFamilia_[familia] = modo;
        // Written under the same lock as the family's entry, so a reader holding m_ sees both
        // change together.
        if (nfe) modoOperacao_ = modo;
        return texto(QStringLiteral("OK") + d + QStringLiteral("Modo de operacao alterado para ") + modo);
    }
    // A cte mode request gets this far only with getconfig, because the branches above return for
    // the others.
    if (c.endsWith(QLatin1String("/modo")) && familia == QLatin1String("cte")) {
        const QString modo = modoFamilia(familia);
        return texto(QStringLiteral("ModoOperacao=") + QString(modo).remove(QLatin1Char('-')) + QStringLiteral("\r\nAmbiente=2\r\n"));
    }
    return std::nullopt;
}

}  // namespace fakes::manager
