// The NFS-e paths of the stand-in document server: an RPS lot registers each RPS under a handle,
// a resolve gives it the outcome set by the test, the consult answers it by handle, integration
// id or number and series, and the discard, e-mail, cancellation and XML export act on it.

#include "fakes/manager/FakeManagerServer.h"

#include <QRegularExpression>

namespace fakes::manager {

namespace {

// Plays the life of a service invoice over one list, rps_, guarded by m_. A posted lot adds
// records as REGISTRADA, a resolve moves them to the outcome stored beforehand by
// resultadoResolveNFSe, and consult, discard, e-mail and cancellation then find them by handle or
// integration id. A test can also add a record directly in a chosen state, read a state or empty
// the list. The XML export stands apart: it works from the request's number and the stored files.
// Failures come back as text with status 200.
Resposta texto(const QString& t) { return Resposta{200, t.toUtf8()}; }

// The value of one "Name=value" line of an RPS block (case-insensitive name).
QString valorRps(const QStringList& bloco, const QString& nome)
{
    // The first line with the name wins, and the value runs from the first equals sign, so it may
    // contain others. A missing name and an empty value look the same to the caller.
    for (const QString& l : bloco) {
        const qsizetype igual = l.indexOf(QLatin1Char('='));
        if (igual > 0 && l.left(igual).trimmed().compare(nome, Qt::CaseInsensitive) == 0) return l.mid(igual + 1).trimmed();
    }
    return {};
}

}  // namespace

// Applies to resolves made after this call; records already resolved keep their state.
void FakeManagerServer::resultadoResolveNFSe(const QString& situacao, const QString& motivo)
{
    std::lock_guard<std::mutex> l(m_);
    resultadoNFSe_ = {situacao, motivo};
}

// Adds a record without the lot's checks, so a repeated number and series is accepted here. The
// returned handle is what the resolve, discard and e-mail paths ask for.
QString FakeManagerServer::rpsNFSe(const QString& idIntegracao, const QString& numero, const QString& serie,
                                   const QString& situacao)
{
    std::lock_guard<std::mutex> l(m_);
    RpsNFSe r;
    r.handle = QString::number(proximoHandle_++);
    r.idIntegracao = idIntegracao;
    r.numero = numero;
    r.serie = serie;
    r.situacao = situacao;
    // These two values match what the resolve branch writes, so a consult cannot tell a directly
    // authorised record from a resolved one; change them together.
    if (situacao == QLatin1String("AUTORIZADA")) {
        r.protocolo = QStringLiteral("NFSE") + idIntegracao;
        r.dataAutorizacao = QStringLiteral("05/03/2024 14:07:09");
    }
    rps_.push_back(r);
    return r.handle;
}

// Just the records go. The set outcome, the handle counter and the files stay, so new records do
// not reuse old handles.
void FakeManagerServer::limpaNFSe()
{
    std::lock_guard<std::mutex> l(m_);
    rps_.clear();
}

// Gives the first record with this id, or an empty string when there is none, as after a discard.
QString FakeManagerServer::situacaoNFSe(const QString& idIntegracao) const
{
    std::lock_guard<std::mutex> l(m_);
    for (const RpsNFSe& r : rps_)
        if (r.idIntegracao == idIntegracao) return r.situacao;
    return {};
}

std::optional<Resposta> FakeManagerServer::enlatadaNFSe(const Requisicao& r) const
{
    if (!r.caminho.startsWith("/ManagerAPIWeb/nfse/")) return std::nullopt;
    const QByteArray c = r.caminho.mid(QByteArrayLiteral("/ManagerAPIWeb/nfse/").size());
    const QString d = delimitador_;
    const auto excecao = [&](const QString& nome, const QString& m) { return texto(QStringLiteral("EXCEPTION") + d + nome + d + m); };
    // One lock covers the whole request, including use of the pointers porHandle returns into
    // rps_. Helpers called from here must not take m_ again.
    std::lock_guard<std::mutex> l(m_);
    // Returns the stored record itself, so writes through the pointer last. An empty handle finds
    // nothing.
    const auto porHandle = [&](const QString& h) -> RpsNFSe* {
        for (RpsNFSe& x : rps_)
            if (x.handle == h && !h.isEmpty()) return &x;
        return nullptr;
    };

    if (r.metodo == "POST" && c == "envia") {
        const QString arquivo = r.campo(QStringLiteral("arquivo"));
        static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
        // Dropping empty lines lets the format line be first even after leading blank ones.
        const QStringList linhas = arquivo.split(quebra, Qt::SkipEmptyParts);
        if (linhas.value(0).compare(QLatin1String("formato=tx2"), Qt::CaseInsensitive) != 0)
            return excecao(QStringLiteral("EspdManNFSeException"), QStringLiteral("Formato do lote nao informado"));
        // The city is looked for in the whole file, not just ahead of the first block.
        if (valorRps(linhas, QStringLiteral("nomecidade")).isEmpty())
            return excecao(QStringLiteral("EspdManNFSeException"), QStringLiteral("Cidade do lote nao informada"));
        QStringList respostas;
        QStringList bloco;
        bool dentro = false;
        for (const QString& linha : linhas) {
            // Opening a block discards lines of an earlier one that was not saved. A SALVARRPS
            // without an open block is ignored, and a block still open at the end of the file
            // registers nothing.
            if (linha == QLatin1String("INCLUIRRPS")) {
                dentro = true;
                bloco.clear();
                continue;
            }
            if (linha == QLatin1String("SALVARRPS") && dentro) {
                dentro = false;
                // Numerort is read when NumeroRps is absent or empty; the series falls back from
                // SerieRps to codigoseriert in the same way.
                const QString numero = valorRps(bloco, QStringLiteral("NumeroRps")).isEmpty()
                                           ? valorRps(bloco, QStringLiteral("Numerort"))
                                           : valorRps(bloco, QStringLiteral("NumeroRps"));
                const QString serie = valorRps(bloco, QStringLiteral("SerieRps")).isEmpty()
                                          ? valorRps(bloco, QStringLiteral("codigoseriert"))
                                          : valorRps(bloco, QStringLiteral("SerieRps"));
                const QString id = valorRps(bloco, QStringLiteral("idIntegracao"));
                // A bad RPS gets its own error line and the loop goes on, so the rest of the lot
                // can still be registered. An empty series is not an error.
                if (numero.isEmpty() || id.isEmpty()) {
                    respostas << QStringLiteral("EXCEPTION") + d + QStringLiteral("EspdManNFSeException") + d +
                                     QStringLiteral("RPS sem numero ou idIntegracao");
                    continue;
                }
                // Number and series together identify an RPS; the integration id is not compared.
                // Records added earlier in this same lot count, so a pair repeated within one file
                // is caught.
                const bool existe = std::any_of(rps_.begin(), rps_.end(),
                                                [&](const RpsNFSe& x) { return x.numero == numero && x.serie == serie; });
                if (existe) {
                    // For number 12 and series A the fields are 12, EspdManNFSeJaExiste and "RPS
                    // rps(12) série(A) já cadastrado".
                    respostas << numero + d + QStringLiteral("EspdManNFSeJaExiste") + d + QStringLiteral("RPS rps(") + numero +
                                     QStringLiteral(") série(") + serie + QStringLiteral(") já cadastrado");
                    continue;
                }
                RpsNFSe x;
                x.handle = QString::number(proximoHandle_++);
                x.idIntegracao = id;
                x.numero = numero;
                x.serie = serie;
                // The state the resolve branch looks for; until then the record has no protocol or
                // date.
                x.situacao = QStringLiteral("REGISTRADA");
                rps_.push_back(x);
                respostas << x.handle + d + id + d + QStringLiteral("RPS recebido");
                continue;
            }
            if (dentro) bloco << linha;
        }
        // Empty only when no block was closed, since each closed block adds one reply line, good
        // or bad.
        if (respostas.isEmpty()) return excecao(QStringLiteral("EspdManNFSeException"), QStringLiteral("Lote sem RPS"));
        return texto(respostas.join(QStringLiteral("\r\n")));
    }
    if (r.metodo == "POST" && c == "resolve") {
        if (r.campo(QStringLiteral("NomeCidade")).isEmpty())
            return excecao(QStringLiteral("EspdManNFSeException"), QStringLiteral("NomeCidade nao informado"));
        RpsNFSe* x = porHandle(r.campo(QStringLiteral("Handle")));
        if (!x) return excecao(QStringLiteral("EspdManNFSeHandleNotFoundException"), QStringLiteral("Handle nao encontrado"));
        // A record is settled once: a repeated resolve answers OK and changes nothing. OK does not
        // mean authorised either, so a client has to consult to learn the state and the reason.
        if (x->situacao == QLatin1String("REGISTRADA")) {
            x->situacao = resultadoNFSe_.value(0);
            x->motivo = resultadoNFSe_.value(1);
            if (x->situacao == QLatin1String("AUTORIZADA")) {
                x->protocolo = QStringLiteral("NFSE") + x->idIntegracao;
                x->dataAutorizacao = QStringLiteral("05/03/2024 14:07:09");
            }
        }
        return texto(QStringLiteral("OK"));
    }
    if (r.metodo == "GET" && c == "consulta") {
        const QString filtro = r.parametro(QStringLiteral("Filtro")).trimmed();
        QMap<QString, QString> termos;
        // "nrps=12 and serie=A" becomes two terms. Names are lowercased but values keep their
        // case, the " and " must be lowercase, and a repeated name keeps its last value.
        for (const QString& t : filtro.split(QStringLiteral(" and "), Qt::SkipEmptyParts)) {
            const qsizetype igual = t.indexOf(QLatin1Char('='));
            termos[t.left(igual).trimmed().toLower()] = t.mid(igual + 1).trimmed();
        }
        if (termos.isEmpty()) return excecao(QStringLiteral("EspdManNFSeException"), QStringLiteral("Filtro nao informado"));
        // Another issuer's CNPJ is answered as nothing found, not as an error; leaving it out is
        // allowed.
        if (termos.contains(QStringLiteral("cnpj")) && termos.value(QStringLiteral("cnpj")) != login_.cnpj)
            return texto(QStringLiteral("Nenhum registro encontrado"));
        const RpsNFSe* achado = nullptr;
        for (const RpsNFSe& x : rps_) {
            bool ok = true;
            for (auto it = termos.begin(); it != termos.end(); ++it) {
                if (it.key() == QLatin1String("cnpj")) continue;
                // A name not listed here compares against a control character, so the term fails
                // instead of being ignored. The cnpj term was settled above and is skipped, which
                // means a filter with cnpj alone matches each record.
                const QString v = it.key() == QLatin1String("handle")         ? x.handle
                                  : it.key() == QLatin1String("idintegracao") ? x.idIntegracao
                                  : it.key() == QLatin1String("nrps")         ? x.numero
                                  : it.key() == QLatin1String("serie")        ? x.serie
                                                                              : QStringLiteral("\x01");
                ok = ok && v == it.value();
            }
            // No break, so the last match wins: among several matches the one added latest is
            // returned, whereas situacaoNFSe takes the earliest.
            if (ok) achado = &x;
        }
        if (!achado) return texto(QStringLiteral("Nenhum registro encontrado"));
        const QStringList campos = r.parametro(QStringLiteral("Campos")).split(QLatin1Char(','));
        QStringList valores;
        for (const QString& campo : campos) {
            const QString k = campo.trimmed().toLower();
            // Values follow the order of Campos, and an unknown name yields an empty one, so
            // positions still line up with the request. The envemail value stays N even after an
            // e-mail request.
            valores << (k == QLatin1String("handle")           ? achado->handle
                        : k == QLatin1String("nprotocolo")     ? achado->protocolo
                        : k == QLatin1String("idintegracao")   ? achado->idIntegracao
                        : k == QLatin1String("motivo")         ? achado->motivo
                        : k == QLatin1String("situacao")       ? achado->situacao
                        : k == QLatin1String("envemail")       ? QStringLiteral("N")
                        : k == QLatin1String("dtcancelamento") ? achado->dataCancelamento
                        : k == QLatin1String("dtautorizacao")  ? achado->dataAutorizacao
                        : k == QLatin1String("nrps")           ? achado->numero
                        : k == QLatin1String("serie")          ? achado->serie
                        : k == QLatin1String("nprotcanc")      ? achado->protocoloCancelamento
                                                               : QString());
        }
        return texto(valores.join(d));
    }
    if (r.metodo == "POST" && c == "descarta") {
        if (r.campo(QStringLiteral("NomeCidade")).isEmpty())
            return excecao(QStringLiteral("EspdManNFSeException"), QStringLiteral("NomeCidade nao informado"));
        const QString h = r.campo(QStringLiteral("handle"));
        // Searches again in place of using porHandle because erase needs an iterator.
        const auto it = std::find_if(rps_.begin(), rps_.end(), [&](const RpsNFSe& x) { return x.handle == h; });
        if (h.isEmpty() || it == rps_.end())
            return excecao(QStringLiteral("EspdManNFSeHandleNotFoundException"), QStringLiteral("Handle nao encontrado"));
        // The state is not checked, so an authorised record can be discarded too. Its number and
        // series are then free for a new lot.
        rps_.erase(it);
        return texto(QStringLiteral("OK"));
    }
    if (r.metodo == "POST" && c == "email") {
        if (r.campo(QStringLiteral("CNPJ")) != login_.cnpj)
            return excecao(QStringLiteral("EspdManNFSeException"), QStringLiteral("CNPJ diferente do login"));
        if (!porHandle(r.campo(QStringLiteral("Handle"))))
            return excecao(QStringLiteral("EspdManNFSeHandleNotFoundException"), QStringLiteral("Handle nao encontrado"));
        // An address only needs an at sign. Success stores nothing in the record.
        if (!r.campo(QStringLiteral("EmailTomador")).contains(QLatin1Char('@')) || r.campo(QStringLiteral("Assunto")).isEmpty())
            return excecao(QStringLiteral("EspdManNFSeException"), QStringLiteral("E-mail ou assunto nao informado"));
        return texto(QStringLiteral("OK,E-mail enviado"));
    }
    if (r.metodo == "POST" && c == "cancela") {
        if (r.campo(QStringLiteral("CNPJ")) != login_.cnpj || r.campo(QStringLiteral("Grupo")) != login_.grupo)
            return excecao(QStringLiteral("EspdManCancelamentoException"), QStringLiteral("CNPJ ou grupo diferente do login"));
        // SerieRPS is not in this list because a record may have an empty series; it is still
        // compared below.
        for (const char* k : {"NomeCidade", "NumRPS", "IDIntegracao"})
            if (r.campo(QString::fromLatin1(k)).isEmpty())
                return excecao(QStringLiteral("EspdManCancelamentoException"), QStringLiteral("Campo %1 nao informado").arg(k));
        for (RpsNFSe& x : rps_) {
            if (x.idIntegracao != r.campo(QStringLiteral("IDIntegracao"))) continue;
            // The first record with the integration id decides: a different number or series ends
            // the search with a refusal.
            if (x.numero != r.campo(QStringLiteral("NumRPS")) || x.serie != r.campo(QStringLiteral("SerieRPS")))
                return texto(QString() + d + QStringLiteral("539") + d + QStringLiteral("Rejeicao: RPS nao confere"));
            // Covers records still waiting for a resolve, rejected ones and those already
            // cancelled.
            if (x.situacao != QLatin1String("AUTORIZADA"))
                return texto(QString() + d + QStringLiteral("539") + d + QStringLiteral("Rejeicao: NFS-e nao autorizada"));
            x.situacao = QStringLiteral("CANCELADA");
            // Integration id 77 gives CANC77. The authorisation protocol and date remain, so a
            // consult can show both events.
            x.protocoloCancelamento = QStringLiteral("CANC") + x.idIntegracao;
            x.dataCancelamento = QStringLiteral("06/03/2024 09:30:00");
            return texto(x.protocoloCancelamento + d + QStringLiteral("100") + d + QStringLiteral("NFS-e cancelada"));
        }
        // Reached when no record has the integration id, including after a discard.
        return texto(QString() + d + QStringLiteral("539") + d + QStringLiteral("Rejeicao: RPS nao encontrado"));
    }
    if (r.metodo == "POST" && c == "exportaxml") {
        if (r.campo(QStringLiteral("CNPJ")) != login_.cnpj)
            return excecao(QStringLiteral("EspdManNFSeException"), QStringLiteral("CNPJ diferente do login"));
        const QString numero = r.campo(QStringLiteral("NInicial"));
        // The start date must be filled in, but its value selects nothing.
        if (numero.isEmpty() || r.campo(QStringLiteral("DtInicial")).isEmpty())
            return excecao(QStringLiteral("EspdManNFSeException"), QStringLiteral("Periodo nao informado"));
        const QString nome = QStringLiteral("nfse-") + numero + QStringLiteral(".xml");
        // A file already stored under this name is kept, whether a test put it there or an earlier
        // export made it. Number 12 gives nfse-12.xml, and no RPS with that number needs to exist.
        if (!arquivos_.contains(nome))
            arquivos_[nome] = QStringLiteral("<CompNfse><Numero>%1</Numero><Prestador>Serviços</Prestador></CompNfse>").arg(numero).toUtf8();
        return texto(urlArquivo(nome));
    }
    // An NFS-e path not handled above, or one asked with the other method, gets no reply from
    // here.
    return std::nullopt;
}

}  // namespace fakes::manager
