#pragma once
// What the manager tests against the fake authority share: company 1's certificate made at
// `caminho`, named in its e-document parameters and trusted by the fake authority, which is then
// started (false when any of it failed); how many requests went to a service; the colour of the
// progress line holding a text; a list with only the rows of `ids` ticked; a mail server for
// company 1.

#include "erp/CertificadoTeste.h"
#include "erp/Erp.h"
#include "erp/PkiTeste.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/smtp/FakeSmtp.h"

#include "platform/data/Query.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <set>

namespace platform::fiscal {
extern const char* const kServidoresCTe;
extern const char* const kServidoresMDFe;
}

// The program's built-in servers table (`tabela`), each address moved to the fake authority at
// `base` with its path kept: the fake answers each service by the path's last step, so which
// authoriser a state or a mode reaches is the program's own rule.
inline QByteArray tabelaDoProgramaNaAutoridade(const char* tabela, const QString& base)
{
    QByteArray r;
    for (const QString& linha : QString::fromUtf8(tabela).split(QLatin1Char('\n'))) {
        QStringList c = linha.simplified().split(QLatin1Char(' '));
        if (c.size() == 5 && c[0] == QLatin1String("ws")) c[4] = base + QUrl(c[4]).path();
        r += c.join(QLatin1Char(' ')).toUtf8() + '\n';
    }
    return r;
}

inline bool certificadoNaAutoridade(platform::data::Connection& conn, const QString& caminho, const QString& senha,
                                    fakes::FakeSefaz& sefaz)
{
    erp::CertificadoTeste c;
    c.caminho = caminho;
    c.senha = senha;
    c.cnpj = erp::scalar(conn, "SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    if (!erp::criaCertificadoTeste(c)) return false;
    erp::exec(conn, "UPDATE NORVA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :1, SENHA_CERTIFICADO = :2 WHERE CODIGO_EMPRESA = 1",
              {platform::data::Value(c.caminho), platform::data::Value(c.senha)});
    return sefaz.confiaPkcs12(c.caminho, c.senha) && sefaz.start();
}

inline int pedidosSefaz(const fakes::FakeSefaz& sefaz, const char* servico)
{
    int n = 0;
    for (const auto& r : sefaz.requisicoes()) n += r.caminho.contains(QLatin1String(servico)) ? 1 : 0;
    return n;
}

// `html`: the progress box as HTML; empty when the text is not there.
inline QString corDaLinha(const QString& html, const QString& texto)
{
    const qsizetype at = html.indexOf(texto.toHtmlEscaped());
    if (at < 0) return {};
    const qsizetype c = html.lastIndexOf(QLatin1String("color:"), at);
    return c < 0 ? QString() : html.mid(c + 6, 9).trimmed().left(7);
}

inline void marcaSomente(platform::data::Query& lista, const char* campoId, const std::set<int>& ids)
{
    for (lista.First(); !lista.Eof(); lista.Next()) {
        lista.Edit();
        lista.FieldByName("SEL").SetAsInteger(ids.count(lista.FieldByName(campoId).AsInteger()) ? 1 : 0);
        lista.Post();
    }
}

// A mail server with the certificate of a test authority, named with its login (`usuario`,
// `senha`) in company 1's e-document parameters; `bundle` is written trusting both the fake tax
// authority and it, for the components' CaBundle.
inline std::unique_ptr<fakes::smtp::FakeSmtp> servidorSmtpDaEmpresa(platform::data::Connection& conn,
                                                                     const fakes::FakeSefaz& sefaz, const QString& bundle,
                                                                     const QString& usuario, const QString& senha)
{
    const erp::ParPem ca = erp::criaAutoridadeTeste(QStringLiteral("CA SMTP"));
    const erp::ParPem cert = erp::emiteCertificadoTeste(ca, QStringLiteral("smtp"), erp::UsoCertificado::Servidor);
    auto smtp = std::make_unique<fakes::smtp::FakeSmtp>(usuario, senha, cert.certificado, cert.chave);
    QFile sefazCa(sefaz.caBundle()), f(bundle);
    if (sefazCa.open(QIODevice::ReadOnly) && f.open(QIODevice::WriteOnly)) f.write(sefazCa.readAll() + "\n" + ca.certificado);
    erp::exec(conn,
              "UPDATE NORVA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :1, EMAIL_REMETENTE = :2, "
              "USUARIO_AUT_SMTP = :2, SENHA_EMAIL = :3 WHERE CODIGO_EMPRESA = 1",
              {platform::data::Value(smtp->porta()), platform::data::Value(usuario), platform::data::Value(senha)});
    return smtp;
}
