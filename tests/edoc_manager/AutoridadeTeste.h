#pragma once
// What the manager tests against the fake authority share: company 1's certificate made at
// `caminho`, named in its e-document parameters and trusted by the fake authority, which is then
// started (false when any of it failed); how many requests went to a service; the colour of the
// progress line holding a text; a list with only the rows of `ids` ticked.

#include "erp/CertificadoTeste.h"
#include "erp/Erp.h"
#include "fakes/sefaz/FakeSefaz.h"

#include "platform/data/Query.h"

#include <QString>

#include <set>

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
